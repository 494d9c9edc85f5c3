#include "app/signal_watchdog.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/logger.h"

namespace vigilix {

namespace {

const platform::Logger& watchdogLog() {
  static const platform::Logger log{"Application"};
  return log;
}

}  // namespace

SignalWatchdog::SignalWatchdog(int signals, int graceMilliseconds)
    : signals_(::dup(signals)), stop_(::eventfd(0, EFD_CLOEXEC)), grace_(graceMilliseconds) {
  if (signals_.get() >= 0 && stop_.get() >= 0) thread_ = std::thread([this] { watch(); });
}

SignalWatchdog::~SignalWatchdog() {
  if (!thread_.joinable()) return;
  (void)::eventfd_write(stop_.get(), 1);
  thread_.join();
}

bool SignalWatchdog::stopped(int milliseconds) const {
  pollfd stop{stop_.get(), POLLIN, 0};
  return ::poll(&stop, 1, milliseconds) == 1;
}

bool SignalWatchdog::signalWaits() const {
  pollfd signal{signals_.get(), POLLIN, 0};
  return ::poll(&signal, 1, 0) == 1;
}

void SignalWatchdog::watch() const {
  constexpr int kStep = 50;
  for (;;) {
    pollfd watched[2] = {{signals_.get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0 && errno != EINTR) return;
    if ((watched[1].revents & POLLIN) != 0) return;
    int waited = 0;
    while (signalWaits() && waited < grace_) {
      if (stopped(kStep)) return;
      waited += kStep;
    }
    if (waited < grace_) continue;
    signalfd_siginfo info{};
    const int signal = ::read(signals_.get(), &info, sizeof info) == sizeof info
                           ? static_cast<int>(info.ssi_signo)
                           : SIGTERM;
    watchdogLog().error("The main loop did not take signal {} within {} ms; ending now.", signal,
                        grace_);
    ::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
  }
}

}  // namespace vigilix
