#include "platform/base/test_settings.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace vigilix::platform {

#ifdef VIGILIX_TEST_SETTINGS

namespace {

const char* variableOf(TestSetting setting) {
  switch (setting) {
    case TestSetting::heatCoolDown:
      return "VIGILIX_TEST_HEAT_COOL_DOWN";
    case TestSetting::thermalPoll:
      return "VIGILIX_TEST_THERMAL_POLL";
    case TestSetting::powerPoll:
      return "VIGILIX_TEST_POWER_POLL";
    case TestSetting::holdSweep:
      return "VIGILIX_TEST_HOLD_SWEEP";
    case TestSetting::guardLease:
      return "VIGILIX_TEST_GUARD_LEASE";
    case TestSetting::fileLook:
      return "VIGILIX_TEST_FILE_LOOK";
  }
  return nullptr;
}

}  // namespace

std::optional<double> testSeconds(TestSetting setting) {
  const char* variable = variableOf(setting);
  const char* value = variable == nullptr ? nullptr : std::getenv(variable);
  if (value == nullptr) return std::nullopt;
  const char* end = value + std::strlen(value);
  double seconds = 0;
  const auto [stop, error] = std::from_chars(value, end, seconds);
  if (error != std::errc() || stop != end || !std::isfinite(seconds) || seconds <= 0) {
    return std::nullopt;
  }
  return seconds;
}

#else

std::optional<double> testSeconds(TestSetting) { return std::nullopt; }

#endif

}  // namespace vigilix::platform
