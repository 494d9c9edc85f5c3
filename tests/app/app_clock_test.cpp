// The built program under a wall clock stepped as the kernel steps it (the clock it reads and
// its real-time timers, through the preloaded stepped clock), while the machine's stays put.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/app_end_to_end_fixture.h"

namespace vigilix::testing {
namespace {

using namespace std::chrono_literals;

// The machine's wall clock, in seconds since 1970.
double machineSeconds() {
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int linesSaying(const std::string& log, const std::string& text) {
  int count = 0;
  for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

TEST_F(AppEndToEndFixture, AStormOfSmallSetsIsNoClockChangeAndEachJumpIsOne) {
  const auto fifo = startApplicationWithSteppedClock();
  const auto log = [&] { return readFile(home_ / "app.log"); };
  std::ofstream steps(fifo);

  stepClock(steps, "+3600", "The clock was set ahead by 3600.0 s.");
  if (HasFatalFailure()) return;
  for (int step = 0; step < 100; ++step) steps << (step % 2 == 0 ? "+0.05" : "-0.05") << "\n";
  stepClock(steps, "-3600", "The clock was set back by 3600.0 s.");
  if (HasFatalFailure()) return;
  EXPECT_EQ(linesSaying(log(), "The clock was set"), 2) << log();
}

// A session until a date ends on that date of the program's clock, however the clock was set
// in the session's last minute: a set ahead brings the end nearer in elapsed time. Each session
// is armed some seconds before its end, enough for the step to come first on a busy machine.
TEST_F(AppEndToEndFixture, ASessionUntilADateEndsOnItWhenTheClockIsSetInItsLastMinute) {
  const auto fifo = startApplicationWithSteppedClock();
  std::ofstream steps(fifo);
  struct Row {
    const char* name;
    double lead;  // seconds between arming and the end, by the program's clock
    const char* step;
    double seconds;
    const char* said;
  };
  const Row rows[] = {
      {"set ahead 30 s", 35, "+30", 30, "The clock was set ahead by 30.0 s."},
      {"set back 3 s", 5, "-3", -3, "The clock was set back by 3.0 s."},
  };
  double ahead = 0;  // how far the program's clock is ahead of the machine's
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const double until = std::floor(machineSeconds() + ahead) + row.lead;
    TestChildProcess call(
        {"/usr/bin/gdbus", "call", "--session", "--dest", "run.tarvo.vigilix", "--object-path",
         "/run/tarvo/vigilix/Actions", "--method", "run.tarvo.vigilix.Actions.KeepAwakeUntil",
         std::to_string(static_cast<long long>(until)) + ".0"},
        home_ / "call.log");
    ASSERT_EQ(call.wait(), 0) << readFile(home_ / "call.log");
    ASSERT_TRUE(cliStatus().starts_with("Keeping awake")) << cliStatus();
    const std::size_t earlier = readFile(home_ / "app.log").size();
    stepClock(steps, row.step, row.said);
    if (HasFatalFailure()) return;
    ahead += row.seconds;
    // Otherwise the session ended before the step and the row shows nothing.
    ASSERT_LT(machineSeconds() + ahead, until) << "the step came after the end";
    // Told by the program itself: the tool would read the state by the machine's clock.
    ASSERT_TRUE(waitUntil(
        [&] {
          return readFile(home_ / "app.log").find("The computer may sleep again.", earlier) !=
                 std::string::npos;
        },
        90s))
        << readFile(home_ / "app.log");
    EXPECT_NEAR(machineSeconds() + ahead, until, 1.0);
  }
}

}  // namespace
}  // namespace vigilix::testing
