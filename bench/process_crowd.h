#pragma once

// The desktop user's own processes, filling this machine's table up to a number while a window
// is measured, a few of them replaced each second as a build replaces its compilers.

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <deque>
#include <thread>

namespace vigilix::bench {

// Every process of the machine, whoever's: the numeric entries of /proc.
std::size_t processesListed();

// Sleeping children that top the table up to `total` (as far as the machine lets this user
// start them), `replacedPerSecond` of the oldest ended and started afresh each second, until
// destroyed. None outlives the bench, even one killed outright.
class ProcessCrowd {
 public:
  ProcessCrowd(std::size_t total, int replacedPerSecond);
  ~ProcessCrowd();
  ProcessCrowd(const ProcessCrowd&) = delete;
  ProcessCrowd& operator=(const ProcessCrowd&) = delete;

 private:
  void churn(int replacedPerSecond);

  std::deque<pid_t> children_;  // oldest first
  std::atomic<bool> stop_{false};
  std::thread churn_;
};

}  // namespace vigilix::bench
