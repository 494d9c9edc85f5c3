#include "app/signal_watchdog.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vigilix {
namespace {

// In a child set up as the application is (termination signals blocked, read from a signalfd):
// a main loop that reads its signal keeps the process to itself; one that is stuck is ended by
// the signal.
TEST(SignalWatchdogTest, AStuckMainLoopIsEndedByTheSignal) {
  const struct {
    const char* name;
    bool loopReads;
    bool endedBySignal;
  } rows[] = {{"the loop reads the signal", true, false}, {"the loop is stuck", false, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      sigset_t signals;
      sigemptyset(&signals);
      sigaddset(&signals, SIGTERM);
      pthread_sigmask(SIG_BLOCK, &signals, nullptr);
      const int fd = ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
      SignalWatchdog watchdog(fd, 200);
      ::kill(::getpid(), SIGTERM);
      if (row.loopReads) {
        pollfd ready{fd, POLLIN, 0};
        signalfd_siginfo info{};
        if (::poll(&ready, 1, 5000) == 1 && ::read(fd, &info, sizeof info) == sizeof info) {
          // Longer than the grace: a signal read in time is the loop's own.
          std::this_thread::sleep_for(std::chrono::milliseconds(600));
          ::_exit(0);
        }
        ::_exit(2);
      }
      std::this_thread::sleep_for(std::chrono::seconds(20));
      ::_exit(3);
    }
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM, row.endedBySignal) << status;
    if (!row.endedBySignal) {
      EXPECT_EQ(status, 0);
    }
  }
}

}  // namespace
}  // namespace vigilix
