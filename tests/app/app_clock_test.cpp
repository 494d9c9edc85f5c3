// The built program under a wall clock stepped as the kernel steps it (the clock it reads and
// its real-time timers, through the preloaded stepped clock), while the machine's stays put.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/app_end_to_end_fixture.h"

namespace vigilix::testing {
namespace {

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

}  // namespace
}  // namespace vigilix::testing
