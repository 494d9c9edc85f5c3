// Stands in for the Java launcher where no Java runtime is installed: a program named "java"
// that, as the launcher does once it has set its environment up, runs itself again with the
// same arguments, then waits to be ended.
#include <limits.h>
#include <unistd.h>

#include <cstdlib>

int main(int, char** argv) {
  if (std::getenv("VIGILIX_STAND_IN_AGAIN") == nullptr) {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return 1;
    self[length] = '\0';
    ::setenv("VIGILIX_STAND_IN_AGAIN", "1", 1);
    ::execv(self, argv);
    return 1;
  }
  for (;;) ::pause();
}
