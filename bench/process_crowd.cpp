#include "process_crowd.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace vigilix::bench {

namespace {

// Made before any fork: the child makes only calls that are safe between fork and exec.
char sleepProgram[] = "/bin/sleep";
char forever[] = "infinity";
char* sleepArguments[] = {sleepProgram, forever, nullptr};

// A sleeping child, killed when the thread that started it ends (the bench's main thread, or
// the churn's); -1 when none could be started.
pid_t startChild() {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The bench may have ended between the fork and the line above.
  if (::getppid() != parent) ::_exit(0);
  ::execve(sleepProgram, sleepArguments, environ);
  ::_exit(127);
}

void end(pid_t child) {
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

}  // namespace

std::size_t processesListed() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    count += name.find_first_not_of("0123456789") == std::string::npos ? 1 : 0;
  }
  return count;
}

ProcessCrowd::ProcessCrowd(std::size_t total, int replacedPerSecond) {
  for (std::size_t listed = processesListed(); listed + children_.size() < total;) {
    const pid_t child = startChild();
    if (child < 0) break;
    children_.push_back(child);
  }
  if (replacedPerSecond > 0 && !children_.empty()) {
    churn_ = std::thread([this, replacedPerSecond] { churn(replacedPerSecond); });
  }
}

ProcessCrowd::~ProcessCrowd() {
  stop_ = true;
  if (churn_.joinable()) churn_.join();
  for (const pid_t child : children_) ::kill(child, SIGKILL);
  for (const pid_t child : children_) ::waitpid(child, nullptr, 0);
}

void ProcessCrowd::churn(int replacedPerSecond) {
  const auto every = std::chrono::microseconds(1'000'000 / replacedPerSecond);
  auto next = std::chrono::steady_clock::now();
  while (!stop_) {
    next += every;
    std::this_thread::sleep_until(next);
    end(children_.front());
    children_.pop_front();
    const pid_t child = startChild();
    if (child > 0) children_.push_back(child);
    if (children_.empty()) return;
  }
}

}  // namespace vigilix::bench
