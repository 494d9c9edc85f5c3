#pragma once

// The least a look at the process table for a rule can do: list /proc, and read the command line
// of each process not seen at the last look (what any rule needs to judge a new process). The
// minimal programs run it where the application reads the table, so that its row is compared
// with the same work.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <unordered_set>

class MinimalProcessLook {
 public:
  void look() {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return;
    std::unordered_set<long> now;
    now.reserve(seen_.size() + 16);
    while (const dirent* entry = ::readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(entry->d_name, &end, 10);
      if (pid <= 0 || *end != '\0') continue;
      now.insert(pid);
      if (!seen_.contains(pid)) readCommandLine(::dirfd(proc), entry->d_name);
    }
    ::closedir(proc);
    seen_.swap(now);
  }

 private:
  static void readCommandLine(int proc, const char* pid) {
    char path[32];
    char* out = path;
    for (const char* in = pid; *in != '\0' && out < path + 16; ++in) *out++ = *in;
    for (const char* in = "/cmdline"; *in != '\0'; ++in) *out++ = *in;
    *out = '\0';
    const int fd = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char buffer[4096];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
    ::close(fd);
  }

  std::unordered_set<long> seen_;
};
