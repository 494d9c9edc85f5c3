#pragma once

#include <thread>

#include "platform/fs/unique_fd.h"

namespace vigilix {

// Looks, from a thread of its own, whether the main loop reads the termination signals that
// arrive on `signals` (a signalfd, which it duplicates): one left unread for `graceMilliseconds`
// means the loop is stuck on something, and the process then ends as the signal asks, whatever
// the loop is doing. Stops with the object.
class SignalWatchdog {
 public:
  SignalWatchdog(int signals, int graceMilliseconds);
  ~SignalWatchdog();
  SignalWatchdog(const SignalWatchdog&) = delete;
  SignalWatchdog& operator=(const SignalWatchdog&) = delete;

 private:
  void watch() const;
  bool stopped(int milliseconds) const;
  bool signalWaits() const;

  platform::UniqueFd signals_;
  platform::UniqueFd stop_;
  int grace_;
  std::thread thread_;
};

}  // namespace vigilix
