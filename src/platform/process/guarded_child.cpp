#include "platform/process/guarded_child.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/fs/unique_fd.h"
#include "platform/process/process_listing.h"
#include "platform/runloop/live_clock.h"

extern char** environ;

namespace vigilix::platform {

namespace {

constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// The child's descriptors 0 to 2 are set up from the pipe, so the pipe itself
// must not sit on one of them (a service may be started with them closed).
bool moveAboveStandardStreams(UniqueFd& fd) {
  if (fd.get() > STDERR_FILENO) return true;
  const int moved = ::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  if (moved < 0) return false;
  fd.reset(moved);
  return true;
}

// The processes other than this one that hold the pipe `inode` open: what a child started and
// left running, in a session of its own too, while it can still write into the output.
std::vector<pid_t> pipeHolders(ino_t inode) {
  std::vector<pid_t> holders;
  const std::string wanted = "pipe:[" + std::to_string(inode) + "]";
  // The machine's own processes, whatever root the program's files are read under.
  const auto pids = ProcessListing(std::filesystem::path("/")).listAllPIDs();
  if (!pids) return holders;
  const pid_t self = ::getpid();
  for (const pid_t pid : *pids) {
    if (pid == self) continue;
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* descriptors = ::opendir(folder.c_str());
    if (descriptors == nullptr) continue;  // gone, or not ours to read
    while (const dirent* descriptor = ::readdir(descriptors)) {
      char target[64];
      const std::string link = folder + "/" + descriptor->d_name;
      const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
      if (length > 0 && std::string_view(target, static_cast<std::size_t>(length)) == wanted) {
        holders.push_back(pid);
        break;
      }
    }
    ::closedir(descriptors);
  }
  return holders;
}

// The children runs wait for now, so that the program's end ends them; a child is known here
// until it is reaped, so that its pid, then free for another process, is never signalled.
struct UnderWay {
  std::mutex mutex;
  struct Child {
    pid_t pid;
    bool ownGroup;
    ino_t output;
  };
  std::vector<Child> children;
  bool ended = false;
};

UnderWay& underWay() {
  // Never destroyed: a worker may still be waiting for its child as the program ends.
  static auto* children = new UnderWay();
  return *children;
}

// waitpid without waiting, forgetting the child once it is reaped or no longer ours.
pid_t reapIfEnded(pid_t pid, int* status) {
  UnderWay& all = underWay();
  const std::lock_guard lock(all.mutex);
  const pid_t answer = ::waitpid(pid, status, WNOHANG);
  if (answer == pid || (answer < 0 && errno == ECHILD)) {
    const int saved = errno;
    std::erase_if(all.children, [pid](const UnderWay::Child& child) { return child.pid == pid; });
    errno = saved;
  }
  return answer;
}

// Kills the child, its group when it leads one, and whatever still holds its output.
void killChild(const ChildControl& control, pid_t pid, bool ownGroup, ino_t output) {
  if (ownGroup) control.sendSignal(-pid, SIGKILL);
  control.sendSignal(pid, SIGKILL);
  for (const pid_t holder : pipeHolders(output)) control.sendSignal(holder, SIGKILL);
}

// In the forked child, which may only make async-signal-safe calls: the signals as a new program
// expects them (none blocked, none ignored, whatever the program that started it holds), its
// end with the thread that started it, its descriptors; then the program. Ends with the
// failure's errno written to `failures`.
[[noreturn]] void becomeChild(const char* path, char* const* argv, int outputFd, int failures,
                              pid_t parent, bool ownGroup, bool endsWithParent) {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &defaults, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int failure = 0;
  // Ended with the program, even when the program is killed or crashes; a program that ended
  // before this took hold leaves no one to end it.
  if (endsWithParent && (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)) {
    failure = ECHILD;
  } else if (ownGroup && ::setpgid(0, 0) != 0) {
    failure = errno;
  } else {
    const int input = ::open("/dev/null", O_RDONLY);
    if (input < 0 || ::dup2(input, STDIN_FILENO) < 0 || ::dup2(outputFd, STDOUT_FILENO) < 0 ||
        ::dup2(outputFd, STDERR_FILENO) < 0) {
      failure = errno;
    } else {
      if (input > STDERR_FILENO) ::close(input);
      ::execve(path, argv, environ);
      failure = errno;
    }
  }
  [[maybe_unused]] const ssize_t written = ::write(failures, &failure, sizeof failure);
  ::_exit(127);
}

}  // namespace

void GuardedChildRunner::endAll() {
  UnderWay& all = underWay();
  const ChildControl control = ChildControl::live();
  const std::lock_guard lock(all.mutex);
  all.ended = true;
  for (const UnderWay::Child& child : all.children) {
    killChild(control, child.pid, child.ownGroup, child.output);
  }
}

std::string ChildFailure::text() const {
  switch (kind) {
    case Kind::pipe:
      return "pipe";
    case Kind::spawnActions:
      return "spawn actions";
    case Kind::spawn:
      return "spawn " + std::to_string(code);
    case Kind::pipeRead:
      return "pipe read";
    case Kind::outputTooLarge:
      return "output too large";
    case Kind::waitpid:
      return "waitpid";
    case Kind::timeout:
      return "timeout";
    case Kind::notReaped:
      return "child not reaped";
  }
  return "unknown";
}

ChildControl ChildControl::live() {
  return ChildControl{
      [] { return LiveClock::shared().continuousNanoseconds(); },
      [](pid_t pid, int signal) { return ::kill(pid, signal) == 0 ? 0 : errno; },
  };
}

GuardedChildRunner::GuardedChildRunner(ChildLimits limits, ChildControl control)
    : limits_(limits), control_(std::move(control)) {}

std::expected<ChildExit, ChildFailure> GuardedChildRunner::run(
    const std::string& path, const std::vector<std::string>& arguments) const {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(ChildFailure{ChildFailure::Kind::pipe});
  UniqueFd readEnd(ends[0]);
  UniqueFd writeEnd(ends[1]);
  const int flags = ::fcntl(readEnd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(readEnd.get(), F_SETFL, flags | O_NONBLOCK) != 0 ||
      !moveAboveStandardStreams(readEnd) || !moveAboveStandardStreams(writeEnd)) {
    return std::unexpected(ChildFailure{ChildFailure::Kind::pipe});
  }

  // Tells the parent why the program could not be run; closed by a successful exec.
  int failureEnds[2];
  if (::pipe2(failureEnds, O_CLOEXEC) != 0) {
    return std::unexpected(ChildFailure{ChildFailure::Kind::spawnActions});
  }
  UniqueFd failureRead(failureEnds[0]);
  UniqueFd failureWrite(failureEnds[1]);
  struct stat output {};
  if (::fstat(readEnd.get(), &output) != 0) {
    return std::unexpected(ChildFailure{ChildFailure::Kind::pipe});
  }

  std::vector<std::string> strings;
  strings.reserve(arguments.size() + 1);
  strings.push_back(path);
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(strings.size() + 1);
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  const std::uint64_t start = control_.nanosecondsNow();
  const pid_t parent = ::getpid();
  pid_t pid = 0;
  {
    UnderWay& all = underWay();
    // Held across the fork, so that the program's end either finds the child or comes first.
    const std::lock_guard lock(all.mutex);
    if (all.ended) return std::unexpected(ChildFailure{ChildFailure::Kind::spawn, ECANCELED});
    pid = ::fork();
    if (pid == 0) {
      becomeChild(path.c_str(), argv.data(), writeEnd.get(), failureWrite.get(), parent,
                  limits_.ownProcessGroup, limits_.endsWithCaller);
    }
    if (pid < 0) return std::unexpected(ChildFailure{ChildFailure::Kind::spawn, errno});
    all.children.push_back({pid, limits_.ownProcessGroup, output.st_ino});
  }
  writeEnd.reset();
  failureWrite.reset();
  int failure = 0;
  ssize_t count = 0;
  while ((count = ::read(failureRead.get(), &failure, sizeof failure)) < 0 && errno == EINTR) {
  }
  if (count == static_cast<ssize_t>(sizeof failure)) {
    int status = 0;
    while (reapIfEnded(pid, &status) == 0) pause();
    return std::unexpected(ChildFailure{ChildFailure::Kind::spawn, failure});
  }
  return collect(pid, readEnd.get(), start);
}

std::expected<ChildExit, ChildFailure> GuardedChildRunner::collect(pid_t pid, int outputFd,
                                                                   std::uint64_t start) const {
  using Kind = ChildFailure::Kind;
  const std::uint64_t deadline = saturatingAdd(start, limits_.deadlineNanoseconds);
  std::string output;
  bool ended = false;
  bool reaped = false;
  int status = 0;
  char buffer[4096];
  for (;;) {
    while (!ended) {
      const ssize_t count = ::read(outputFd, buffer, sizeof buffer);
      if (count > 0) {
        output.append(buffer, static_cast<std::size_t>(count));
        if (output.size() > limits_.outputLimitBytes) {
          return std::unexpected(reaped ? ChildFailure{Kind::outputTooLarge}
                                        : stop(pid, outputFd, ChildFailure{Kind::outputTooLarge}));
        }
      } else if (count == 0) {
        ended = true;
      } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        break;
      } else {
        return std::unexpected(reaped ? ChildFailure{Kind::pipeRead}
                                      : stop(pid, outputFd, ChildFailure{Kind::pipeRead}));
      }
    }
    if (!reaped) {
      int waited = 0;
      const pid_t answer = reapIfEnded(pid, &waited);
      if (answer == pid) {
        reaped = true;
        status = waited;
      } else if (answer < 0 && errno == ECHILD) {
        // No longer ours to wait for, so its pid may already be someone else's: never kill it.
        return std::unexpected(ChildFailure{Kind::waitpid});
      } else if (answer != 0 && errno != EINTR) {
        return std::unexpected(stop(pid, outputFd, ChildFailure{Kind::waitpid}));
      }
    }
    if (ended && reaped) return ChildExit{status, std::move(output)};

    const std::uint64_t now = control_.nanosecondsNow();
    if (now < start || now >= deadline) {
      if (!reaped) return std::unexpected(stop(pid, outputFd, ChildFailure{Kind::timeout}));
      // The leader is gone but what it started still holds the output open: its group, whose
      // id stays reserved while any member lives, and what left the group.
      if (limits_.ownProcessGroup) control_.sendSignal(-pid, SIGKILL);
      struct stat output {};
      if (::fstat(outputFd, &output) == 0) {
        for (const pid_t holder : pipeHolders(output.st_ino)) control_.sendSignal(holder, SIGKILL);
      }
      return std::unexpected(ChildFailure{Kind::timeout});
    }
    if (ended) {
      pause();
    } else {
      pollfd watched{outputFd, POLLIN, 0};
      const auto milliseconds = static_cast<int>(
          std::max<std::uint64_t>(1, (limits_.pollNanoseconds + 999'999) / 1'000'000));
      ::poll(&watched, 1, milliseconds);
    }
  }
}

ChildFailure GuardedChildRunner::stop(pid_t pid, int outputFd, ChildFailure reason) const {
  struct stat output {};
  killChild(control_, pid, limits_.ownProcessGroup,
            ::fstat(outputFd, &output) == 0 ? output.st_ino : 0);
  // Counted, not timed: a clock that stalls must not turn the grace into a hang.
  const std::uint64_t polls = std::max<std::uint64_t>(
      1, limits_.reapGraceNanoseconds / std::max<std::uint64_t>(1, limits_.pollNanoseconds));
  for (std::uint64_t attempt = 0; attempt <= polls; ++attempt) {
    int status = 0;
    const pid_t answer = reapIfEnded(pid, &status);
    if (answer == pid || (answer < 0 && errno == ECHILD)) return reason;
    if (attempt < polls) pause();
  }
  return ChildFailure{ChildFailure::Kind::notReaped, 0, pid};
}

void GuardedChildRunner::pause() const {
  timespec remaining{static_cast<time_t>(limits_.pollNanoseconds / kNanosecondsPerSecond),
                     static_cast<long>(limits_.pollNanoseconds % kNanosecondsPerSecond)};
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

void UnreapedChildren::add(pid_t pid) {
  if (pid > 0 && std::find(pids_.begin(), pids_.end(), pid) == pids_.end()) pids_.push_back(pid);
}

bool UnreapedChildren::reap() {
  std::erase_if(pids_, [](pid_t pid) {
    int status = 0;
    const pid_t answer = reapIfEnded(pid, &status);
    return answer == pid || (answer < 0 && errno == ECHILD);
  });
  return !pids_.empty();
}

}  // namespace vigilix::platform
