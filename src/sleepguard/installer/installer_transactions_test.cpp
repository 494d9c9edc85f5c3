#include <poll.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "testing/installer/installer_machine_fixture.h"

namespace vigilix {
namespace {

using testing::FakeSystemctl;
using testing::Machine;
using testing::readText;
namespace fs = std::filesystem;

// An id that no account has.
constexpr uid_t kOwnUser = 65521;

VGXInstallerResult install(VGXInstallerEngine& engine) { return engine.install(1000); }
VGXInstallerResult uninstall(VGXInstallerEngine& engine) { return engine.uninstall(1000); }

TEST(InstallerTransactionsTest, InstallCheckUpdateAndUninstallOnTheMachine) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  Machine machine;
  ASSERT_EQ(machine.run(install), VGXInstallerResult{});
  machine.expectInstalled("guard version 1");
  EXPECT_EQ(readText(machine.state("install.json")).find("installGeneration"), 2u);

  machine.systemctl.clearCalls();
  ASSERT_EQ(machine.run(install), VGXInstallerResult{});
  machine.expectInstalled("guard version 1");
  EXPECT_EQ(machine.systemctl.calls().size(), 1u) << "the current check only asks";

  machine.ship("guard version 2");
  ASSERT_EQ(machine.run(install), VGXInstallerResult{});
  machine.expectInstalled("guard version 2");

  ASSERT_EQ(machine.run(uninstall), VGXInstallerResult{});
  machine.expectRemoved();
}

TEST(InstallerTransactionsTest, AKillAtEveryPhaseIsFinishedOrUndoneByTheNextStart) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  using When = FakeSystemctl::When;
  struct Row {
    const char* name;
    bool uninstalling;  // else an install: the first one when `after` is none
    std::function<void(Machine&)> arm;
    // What the machine holds once the next start resumed: the old guard, the
    // new one, or nothing.
    std::optional<std::string> after;
  };
  const auto atCommand = [](const char* command, int nth, When when) {
    return [=](Machine& m) { m.systemctl.killCallerAt(command, nth, when); };
  };
  // The entry asks the guard's status once before anything is recorded.
  const auto atAdmin = [](VGXGuardMethod method, int nth) {
    return [=](Machine& m) { m.admin.killAt(method, nth); };
  };
  const Row rows[] = {
      {"first install, units written, before the reload", false,
       atCommand("daemon-reload", 1, When::before), std::nullopt},
      {"first install, started", false, atCommand("enable", 1, When::after), std::nullopt},
      {"first install, at the handshake", false, atAdmin(VGXGuardMethod::status, 1), std::nullopt},
      {"update drained", false, atAdmin(VGXGuardMethod::beginDrain, 1), "guard version 1"},
      {"update booted out, before", false, atCommand("disable", 1, When::before),
       "guard version 1"},
      {"update booted out, after", false, atCommand("disable", 1, When::after), "guard version 1"},
      {"update replaced and bootstrapped, before the reload", false,
       atCommand("daemon-reload", 1, When::before), "guard version 1"},
      {"update bootstrapped, started", false, atCommand("enable", 1, When::after),
       "guard version 1"},
      {"update bootstrapped, at the handshake", false, atAdmin(VGXGuardMethod::status, 2),
       "guard version 1"},
      {"uninstall drained", true, atAdmin(VGXGuardMethod::beginDrain, 1), "guard version 1"},
      {"uninstall booted out, before", true, atCommand("disable", 1, When::before), std::nullopt},
      {"uninstall booted out, after", true, atCommand("disable", 1, When::after), std::nullopt},
      {"uninstall booted out, at the last look", true, atCommand("show", 1, When::before),
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Machine machine;
    const bool first = !row.uninstalling && !row.after;
    if (!first) {
      ASSERT_EQ(machine.run(install), VGXInstallerResult{});
    }
    if (!row.uninstalling && !first) machine.ship("guard version 2");
    row.arm(machine);
    ASSERT_TRUE(machine.runKilled(row.uninstalling ? uninstall : install));
    EXPECT_TRUE(fs::exists(machine.state("maintenance.json")));

    machine.systemctl.reset();
    machine.admin.disarm();
    EXPECT_EQ(machine.run([](VGXInstallerEngine& e) { return e.resume(); }), VGXInstallerResult{});
    if (row.after) {
      machine.expectInstalled(*row.after);
    } else {
      machine.expectRemoved();
    }
    if (first) {
      ASSERT_EQ(machine.run(install), VGXInstallerResult{});
      machine.expectInstalled("guard version 1");
    }
  }
}

// An update killed -9 a moment after its nth change to the state folder, for
// every n the update makes and three such moments, then resumed by the next
// start: the old guard or the new one is installed, and nothing staged, set
// aside or recorded is left.
TEST(InstallerTransactionsTest, AKillAtAnyStepOfAnUpdateLeavesNothingStaged) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  Machine machine;
  ASSERT_EQ(machine.run(install), VGXInstallerResult{});
  const std::string versions[] = {"guard version 1", "guard version 2"};
  int next = 1;
  int killed = 0;
  // One instance for the whole run, taken under a user of its own when root's are all taken
  // by other programs: the count is the user's, shared with everything else it runs.
  int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch < 0 && errno == EMFILE && ::seteuid(kOwnUser) == 0) {
    watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_EQ(::seteuid(0), 0);
  }
  ASSERT_GE(watch, 0) << std::strerror(errno);
  // The killed update's service manager commands are reaped here, not by whatever the machine's
  // process 1 is, which may take seconds to reap an orphan.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (const auto after : {std::chrono::microseconds(0), std::chrono::microseconds(300),
                           std::chrono::microseconds(1500)}) {
    bool finished = false;
    for (int nth = 1; !finished && nth < 400 && !::testing::Test::HasFailure(); ++nth) {
      SCOPED_TRACE(std::to_string(nth) + "th change, then " + std::to_string(after.count()) +
                   " us");
      machine.ship(versions[next]);
      const int state = ::inotify_add_watch(
          watch, machine.state().c_str(), IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVE | IN_DELETE);
      ASSERT_GE(state, 0);
      const pid_t child = ::fork();
      if (child == 0) {
        ::setpgid(0, 0);
        (void)machine.run(install);
        ::_exit(0);
      }
      ::setpgid(child, child);
      // Counts changes until the nth, or until the update ends first.
      int seen = 0;
      alignas(inotify_event) char events[4096];
      while (seen < nth) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 20) == 1) {
          const ssize_t got = ::read(watch, events, sizeof events);
          for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            ++seen;
          }
        } else if (::waitpid(child, nullptr, WNOHANG) == child) {
          finished = true;
          break;
        }
      }
      ::inotify_rm_watch(watch, state);
      for (pollfd left{watch, POLLIN, 0}; ::poll(&left, 1, 0) == 1;) {
        (void)::read(watch, events, sizeof events);
      }
      if (!finished) {
        std::this_thread::sleep_for(after);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ++killed;
      }
      // The fake service manager's commands that were under way end too.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (::kill(-child, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
        while (::waitpid(-child, nullptr, WNOHANG) > 0) {
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ASSERT_NE(::kill(-child, 0), 0);

      machine.systemctl.reset();
      EXPECT_EQ(machine.run([](VGXInstallerEngine& e) { return e.resume(); }),
                VGXInstallerResult{});
      const std::string now = machine.installed();
      EXPECT_TRUE(now == versions[0] || now == versions[1]) << now;
      machine.expectInstalled(now);
      if (now == versions[next]) next = 1 - next;
    }
    EXPECT_TRUE(finished);
  }
  ::close(watch);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_GE(killed, 100);
}

}  // namespace
}  // namespace vigilix
