#pragma once

#include <optional>

namespace vigilix::platform {

// The waits a test of the built program may shorten. Their variables' names are compiled only into
// a build with the tests, so a product carries none of them.
enum class TestSetting {
  heatCoolDown,  // the heat stop's cool-down
  thermalPoll,   // how often the thermal sensors are read
  powerPoll,     // how often the power sources are read while UPower tells nothing
  holdSweep,     // how often lapsed agent holds are ended
  guardLease,    // the guard's lease
  fileLook,      // how often files are looked at where inotify cannot be had
};

// A length of time, in seconds, that a test hands the built program in the environment, so that
// it need not wait out the real one. Only a build with the tests reads it; any other build, and a
// value that is not a positive number, answers none.
std::optional<double> testSeconds(TestSetting setting);

}  // namespace vigilix::platform
