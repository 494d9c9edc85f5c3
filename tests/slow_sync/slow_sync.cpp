// Preloaded into a program (LD_PRELOAD) to hold one flush (fsync, fdatasync) of its files for
// SLOW_SYNC_SECONDS, as a slow disk does, without slowing the machine's disk for others. The
// flush held is the first one, of a file whose path holds SLOW_SYNC_NAME, after the file named by
// SLOW_SYNC_ARM appears: it takes that file away (so only one flush is held, whatever thread
// flushes), writes the path of the file flushed into SLOW_SYNC_MARK, waits, then flushes for real.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using Flush = int (*)(int);

void holdIfArmed(int fd) {
  const char* arm = std::getenv("SLOW_SYNC_ARM");
  if (arm == nullptr || ::access(arm, F_OK) != 0) return;
  const int saved = errno;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t length = ::readlink(link, path, sizeof path - 1);
  path[length > 0 ? length : 0] = '\0';
  const char* name = std::getenv("SLOW_SYNC_NAME");
  if ((name != nullptr && std::strstr(path, name) == nullptr) || ::unlink(arm) != 0) {
    errno = saved;
    return;
  }
  if (const char* mark = std::getenv("SLOW_SYNC_MARK")) {
    const int out = ::open(mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out >= 0) {
      [[maybe_unused]] const ssize_t written = ::write(out, path, std::strlen(path));
      ::close(out);
    }
  }
  const char* seconds = std::getenv("SLOW_SYNC_SECONDS");
  timespec remaining{seconds ? std::atoi(seconds) : 8, 0};
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
  errno = saved;
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = reinterpret_cast<Flush>(::dlsym(RTLD_NEXT, "fsync"));
  holdIfArmed(fd);
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto real = reinterpret_cast<Flush>(::dlsym(RTLD_NEXT, "fdatasync"));
  holdIfArmed(fd);
  return real(fd);
}
