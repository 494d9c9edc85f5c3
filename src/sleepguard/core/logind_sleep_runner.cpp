#include "sleepguard/core/logind_sleep_runner.h"

#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "platform/process/process_listing.h"
#include "platform/system/process_liveness.h"

namespace vigilix {

namespace {

// 2 s in steps of 10 ms, counted so that the wait ends whatever the clock does.
constexpr int kWaitPolls = 200;
constexpr int kPollMilliseconds = 10;
// The release wait starts at the step above and doubles up to this.
constexpr int kLongestReleasePollMilliseconds = 250;

std::string reasonOf(const platform::BusError& error) {
  return error.name.empty() ? std::to_string(error.code) : error.name;
}

std::int32_t ownPid() { return static_cast<std::int32_t>(::getpid()); }

}  // namespace

bool isGuardProgram(std::string_view executable) {
  constexpr std::string_view kReplaced = " (deleted)";
  if (executable.ends_with(kReplaced)) executable.remove_suffix(kReplaced.size());
  const auto slash = executable.rfind('/');
  if (slash == std::string_view::npos) return false;
  const std::string_view name = executable.substr(slash + 1);
  return name == kGuardProgramName ||
         (name.starts_with(kGuardProgramName) && name.substr(kGuardProgramName.size()) == ".prev");
}

bool isSleepSwitchLock(const platform::LogindInhibitor& lock) {
  return lock.uid == 0 && lock.mode == kSleepSwitchMode && lock.inhibits("sleep") &&
         lock.inhibits("handle-lid-switch");
}

std::vector<std::int32_t> strayDisablerPIDs(const std::vector<platform::LogindInhibitor>& locks,
                                            std::int32_t ownPid,
                                            const ExecutableLookup& executableOf) {
  std::vector<std::int32_t> pids;
  for (const platform::LogindInhibitor& lock : locks) {
    const auto pid = static_cast<std::int64_t>(lock.pid);
    if (lock.who != kSleepSwitchWho || !isSleepSwitchLock(lock) || pid < 2 || pid == ownPid ||
        pid > std::numeric_limits<std::int32_t>::max()) {
      continue;
    }
    // The name alone is anyone's to give; only a guard program is ours to end.
    const auto executable = executableOf(static_cast<std::int32_t>(pid));
    if (!executable || !isGuardProgram(*executable)) continue;
    pids.push_back(static_cast<std::int32_t>(pid));
  }
  std::sort(pids.begin(), pids.end());
  pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
  return pids;
}

StrayProcessControl StrayProcessControl::live() {
  return StrayProcessControl{
      [](pid_t pid, int signal) { return ::kill(pid, signal) == 0 ? 0 : errno; },
      [](pid_t pid) {
        return platform::isProcessAlive(pid) && !platform::ProcessListing().isZombie(pid);
      },
      [](int milliseconds) {
        timespec step{milliseconds / 1000, (milliseconds % 1000) * 1'000'000L};
        while (::nanosleep(&step, &step) != 0 && errno == EINTR) {
        }
      },
      [](std::int32_t pid) { return platform::ProcessListing().executablePath(pid); },
  };
}

VGXLogindSleepRunner::VGXLogindSleepRunner(std::string why,
                                           std::shared_ptr<platform::LogindInhibitors> logind,
                                           StrayProcessControl control)
    : why_(std::move(why)), logind_(std::move(logind)), control_(std::move(control)) {}

VGXLogindSleepRunner::~VGXLogindSleepRunner() {
  {
    std::lock_guard guard(release_.mutex);
    release_.stop = true;
    ++release_.round;
  }
  release_.changed.notify_all();
  if (release_.worker.joinable()) release_.worker.join();
}

std::expected<void, VGXGuardError> VGXLogindSleepRunner::setSleepDisabled(bool disabled) {
  if (!disabled) {
    lock_.reset();
    confirmRelease();
    return {};
  }
  auto lock = logind_->inhibit(kSleepSwitchWhat, kSleepSwitchWho, why_, kSleepSwitchMode);
  if (!lock) return std::unexpected(VGXGuardError::io("logind inhibit " + reasonOf(lock.error())));
  lock_ = std::move(*lock);
  // logind lists the new lock as it listed the old: a wait for the old one to go cannot end.
  std::lock_guard guard(release_.mutex);
  ++release_.round;
  release_.dropped = Dropped::unknown;
  release_.failed = false;
  release_.changed.notify_all();
  return {};
}

void VGXLogindSleepRunner::confirmRelease() {
  std::lock_guard guard(release_.mutex);
  ++release_.round;
  release_.dropped = Dropped::confirming;
  if (!release_.worker.joinable()) release_.worker = std::thread([this] { work(); });
  release_.changed.notify_all();
}

void VGXLogindSleepRunner::work() {
  std::unique_lock guard(release_.mutex);
  std::uint64_t done = 0;
  for (;;) {
    release_.changed.wait(guard, [&] {
      return release_.stop || (release_.dropped == Dropped::confirming && release_.round != done);
    });
    if (release_.stop) return;
    const std::uint64_t round = release_.round;
    guard.unlock();
    const bool dropped = waitUntilDropped(round);
    guard.lock();
    done = round;
    if (release_.round != round) continue;
    release_.dropped = dropped ? Dropped::confirmed : Dropped::unknown;
    release_.failed = !dropped;
    release_.changed.notify_all();
    release_.ended.signal();
  }
}

bool VGXLogindSleepRunner::waitUntilDropped(std::uint64_t round) {
  const auto overtaken = [&] {
    std::lock_guard guard(release_.mutex);
    return release_.round != round;
  };
  int step = kPollMilliseconds;
  for (int waited = 0;;
       waited += step, step = std::min(step * 2, kLongestReleasePollMilliseconds)) {
    if (overtaken()) return true;
    const auto held = listsOwnLock();
    if (!held) return false;
    if (!*held) return true;
    if (waited >= kReleaseWaitMilliseconds) return false;
    control_.pause(step);
  }
}

bool VGXLogindSleepRunner::takeReleaseFailed() {
  release_.ended.drain();
  std::lock_guard guard(release_.mutex);
  return std::exchange(release_.failed, false);
}

bool VGXLogindSleepRunner::awaitReleaseFailed() {
  std::unique_lock guard(release_.mutex);
  release_.changed.wait(guard, [&] { return release_.dropped != Dropped::confirming; });
  return std::exchange(release_.failed, false);
}

std::expected<bool, VGXGuardError> VGXLogindSleepRunner::readSleepDisabled() {
  if (!lock_.valid()) {
    {
      std::lock_guard guard(release_.mutex);
      if (release_.dropped != Dropped::unknown) return false;
    }
    return listsOwnLock();
  }
  // The write end of logind's FIFO: an error once logind has closed its end.
  pollfd lock{lock_.get(), 0, 0};
  if (::poll(&lock, 1, 0) < 0) return listsOwnLock();
  if ((lock.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0) return true;
  lock_.reset();
  return false;
}

std::expected<bool, VGXGuardError> VGXLogindSleepRunner::listsOwnLock() {
  const auto locks = logind_->listInhibitors();
  if (!locks) return std::unexpected(VGXGuardError::io("logind list " + reasonOf(locks.error())));
  const std::int32_t self = ownPid();
  return std::any_of(locks->begin(), locks->end(), [self](const platform::LogindInhibitor& lock) {
    return static_cast<std::int64_t>(lock.pid) == self && isSleepSwitchLock(lock);
  });
}

bool VGXLogindSleepRunner::killStrayDisablers() {
  const auto locks = logind_->listInhibitors();
  if (!locks) return false;
  const std::vector<std::int32_t> strays = strayDisablerPIDs(*locks, ownPid(), control_.executable);
  if (strays.empty()) return true;

  bool ranOut = false;
  for (const std::int32_t pid : strays) {
    control_.sendSignal(pid, SIGKILL);
    bool gone = false;
    for (int polls = 0; !gone && polls <= kWaitPolls; ++polls) {
      gone = !control_.exists(pid);
      if (!gone && polls < kWaitPolls) control_.pause(kPollMilliseconds);
    }
    if (!gone) ranOut = true;
  }

  // logind drops a lock once it sees the descriptor closed, a moment after the holder ends.
  for (int polls = 0;; ++polls) {
    const auto remaining = logind_->listInhibitors();
    if (!remaining) return false;
    if (strayDisablerPIDs(*remaining, ownPid(), control_.executable).empty()) return !ranOut;
    if (polls == kWaitPolls) return false;
    control_.pause(kPollMilliseconds);
  }
}

}  // namespace vigilix
