#include "sleepguard/core/system_clock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/fs/file_system.h"
#include "testing/temporary_root.h"

namespace vigilix {
namespace {

TEST(SystemClockTest, BootSessionIdentifier) {
  const struct {
    const char* name;
    const char* contents;  // null: no file
    const char* identifier;
  } rows[] = {
      {"the kernel's line", "3f2b6c0e-8d4a-4c1e-9f57-0b6d2a1c9e88\n",
       "3f2b6c0e-8d4a-4c1e-9f57-0b6d2a1c9e88"},
      {"unreadable", nullptr, ""},
      {"empty", "", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    testing::TemporaryRoot root;
    if (row.contents != nullptr) {
      ASSERT_TRUE(platform::FileSystem::writeFileAtomically(
          root.pathFor("/proc/sys/kernel/random/boot_id"), row.contents));
    }
    EXPECT_EQ(VGXSystemClock().bootSessionID(), row.identifier);
  }
}

// A day asleep, as the kernel counts it: in a time namespace whose boot time runs a day ahead of
// its monotonic time. Continuous time must count that day (leases, the time cap and wake
// detection see suspends through it); absolute time must not.
TEST(SystemClockTest, ContinuousTimeCountsSuspendAndAbsoluteTimeDoesNot) {
  constexpr std::int64_t kDay = 86'400;
  const pid_t outer = ::fork();
  ASSERT_GE(outer, 0);
  if (outer == 0) {
    // Only children enter a new time namespace, and only after its offsets are written.
    if (::unshare(CLONE_NEWTIME) != 0) ::_exit(77);
    const std::string offsets = "boottime " + std::to_string(kDay) + " 0\n";
    const int fd = ::open("/proc/self/timens_offsets", O_WRONLY);
    if (fd < 0 ||
        ::write(fd, offsets.data(), offsets.size()) != static_cast<ssize_t>(offsets.size())) {
      ::_exit(77);
    }
    const pid_t inner = ::fork();
    if (inner == 0) {
      VGXSystemClock clock;
      const std::uint64_t absolute = clock.absoluteNanoseconds();
      const std::uint64_t continuous = clock.continuousNanoseconds();
      const std::uint64_t asleep = continuous - absolute;
      const std::uint64_t day = static_cast<std::uint64_t>(kDay) * 1'000'000'000ULL;
      ::_exit(asleep >= day && asleep < day + 1'000'000'000ULL ? 0 : 1);
    }
    int status = 0;
    ::waitpid(inner, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(outer, &status, 0), outer);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77)
    GTEST_SKIP() << "no time namespace here (needs root and Linux 5.6)";
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "continuous time did not count a day asleep, or absolute time did";
}

}  // namespace
}  // namespace vigilix
