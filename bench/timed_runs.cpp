#include "timed_runs.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>

extern char** environ;

namespace vigilix::bench {

TimedRuns timeRuns(const std::vector<std::string>& argv, int count,
                   const std::filesystem::path& input, const std::function<void(int)>& beforeRun) {
  std::vector<char*> arguments;
  for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  TimedRuns runs;
  for (int run = 0; run < count; ++run) {
    if (beforeRun) beforeRun(run);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(), environ) != 0) {
      ++runs.failed;
      continue;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      ++runs.failed;
      continue;
    }
    runs.milliseconds.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
    runs.minorFaults.push_back(static_cast<double>(usage.ru_minflt));
  }
  posix_spawn_file_actions_destroy(&actions);
  return runs;
}

}  // namespace vigilix::bench
