#include "platform/runloop/main_thread_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "platform/runloop/dispatch_queue.h"
#include "testing/test_platform.h"

namespace vigilix::platform {
namespace {

void mainThreadOnlyWork() { VIGILIX_DCHECK_MAIN_THREAD(); }
// As the renderer module checks, with the answer its own.
void mainThreadOnlyWorkAnswering(bool onMainThread) { VIGILIX_DCHECK_MAIN_THREAD_AS(onMainThread); }

TEST(MainThreadCheckDeathTest, StopsNamingTheCallerOffTheMainThreadOnly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Row {
    const char* name;
    std::function<void()> reach;
    bool offMain;
  };
  const Row rows[] = {
      {"the main thread", [] { mainThreadOnlyWork(); }, false},
      {"another thread", [] { std::thread(mainThreadOnlyWork).join(); }, true},
      {"a main queue task under the test platform",
       [] {
         testing::TestPlatform platform;
         DispatchQueue::main().async(mainThreadOnlyWork);
         platform.runUntilIdle();
       },
       false},
      {"a serial queue's task on the test's thread",
       [] {
         testing::TestPlatform platform;
         const auto worker = DispatchQueue::makeSerial("worker");
         worker->async(mainThreadOnlyWork);
         platform.runUntilIdle();
       },
       true},
      {"answering on the main thread", [] { mainThreadOnlyWorkAnswering(true); }, false},
      {"answering off the main thread", [] { mainThreadOnlyWorkAnswering(false); }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.offMain && VIGILIX_DCHECK_IS_ON) {
      EXPECT_DEATH(row.reach(), "mainThreadOnlyWork.*\\) called off the main thread");
    } else {
      EXPECT_EXIT((row.reach(), std::exit(0)), ::testing::ExitedWithCode(0), "");
    }
  }
}

}  // namespace
}  // namespace vigilix::platform
