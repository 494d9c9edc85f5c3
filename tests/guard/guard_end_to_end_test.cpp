// The built guard under socket activation, as root, against a mock logind.

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

#include "dbus/mock_logind_test_fixture.h"
#include "guard/guard_end_to_end_fixture.h"

namespace vigilix::testing {
namespace {

using GuardEndToEndTest = GuardEndToEndFixture;

constexpr const char* kStatus = R"({"method":"status"})";
constexpr const char* kClosed = "closed";

std::string withToken(const char* method, const std::string& token) {
  return std::string(R"({"method":")") + method + R"(","token":")" + token + R"("})";
}

// The inotify instances `pid` holds: what it follows shares one.
std::size_t inotifyInstancesOf(pid_t pid) {
  std::size_t found = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    std::error_code error;
    found += std::filesystem::read_symlink(entry.path(), error) == "anon_inode:inotify";
  }
  return found;
}

TEST_F(GuardEndToEndTest, HoldRenewAndReleaseAsLogindSeesThem) {
  startGuard();
  const auto held = call(Socket::client, {kHoldRequest});
  ASSERT_EQ(held.size(), 1u) << guardLog();
  const auto token = tokenOf(held[0]);
  ASSERT_FALSE(token.empty()) << held[0] << "\n" << guardLog();
  EXPECT_TRUE(guardHoldsSleepSwitch());

  const auto renewed = call(Socket::client, {withToken("renew", token)});
  ASSERT_EQ(renewed.size(), 1u);
  EXPECT_EQ(tokenOf(renewed[0]), token);
  EXPECT_TRUE(guardHoldsSleepSwitch());
  EXPECT_LE(inotifyInstancesOf(guardPid()), 1U);

  EXPECT_EQ(call(Socket::client, {withToken("release", token)}),
            std::vector<std::string>{R"({"ok":true})"});
  EXPECT_FALSE(guardHoldsSleepSwitch());  // gone when the release answers
  EXPECT_TRUE(guard().running());
}

// The service manager stops the guard with SIGTERM, a terminal with SIGINT: sleep is turned back
// on and it exits zero. Killed, its lock dies with it.
TEST_F(GuardEndToEndTest, TerminationTurnsSleepBackOnAndTheLockDiesWithTheGuard) {
  for (const auto& [signal, exitCode] : {std::pair{SIGTERM, 0}, {SIGINT, 0}, {SIGKILL, -1}}) {
    SCOPED_TRACE(signal);
    startGuard();
    ASSERT_FALSE(tokenOf(call(Socket::client, {kHoldRequest}).at(0)).empty()) << guardLog();
    ASSERT_TRUE(guardHoldsSleepSwitch());
    const pid_t pid = guardPid();
    ::kill(pid, signal);
    EXPECT_EQ(guard().wait(), exitCode) << guardLog();
    // Stopped, it lets go before it exits; killed, logind sees the lock's descriptor close.
    EXPECT_TRUE(exitCode == 0 ? locksOf(pid).empty()
                              : waitUntil([&] { return locksOf(pid).empty(); }));
  }
}

TEST_F(GuardEndToEndTest, ASecondUserFindsTheGuardInUse) {
  addSeatSession("c1", "seat1", 65534, "nobody", true);
  startGuard();
  const auto token = tokenOf(call(Socket::client, {kHoldRequest}).at(0));
  ASSERT_FALSE(token.empty()) << guardLog();
  EXPECT_EQ(call(Socket::client, {kHoldRequest}, User::nobody),
            std::vector<std::string>{R"({"ok":false,"error":"inUseByAnotherUser"})"});
  EXPECT_EQ(call(Socket::client, {withToken("release", token)}, User::nobody),
            std::vector<std::string>{R"({"ok":false,"error":"inUseByAnotherUser"})"});
  EXPECT_TRUE(guardHoldsSleepSwitch());
}

// Who may talk on which socket: a refused peer finds its connection closed unanswered.
TEST_F(GuardEndToEndTest, WhoIsAnswered) {
  addSeatSession("c1", "seat1", 65534, "nobody", true);
  startGuard();
  const std::string other = VIGILIX_GUARD_TEST_PEER;  // the same program, not where expected
  const std::string idle = R"({"ok":true,"state":"idle","guardVersion":"1.2")";
  const struct {
    const char* name;
    Socket socket;
    User user;
    std::optional<std::string> program;
    std::string reply;
  } rows[] = {
      {"the application on the client socket", Socket::client, User::root, std::nullopt, idle},
      {"the application as another user", Socket::client, User::nobody, std::nullopt, idle},
      {"another program on the client socket", Socket::client, User::root, other, kClosed},
      {"the installer on the admin socket", Socket::admin, User::root, installer_.string(), idle},
      {"the installer's program run by another user", Socket::admin, User::nobody,
       installer_.string(), kClosed},
      {"another program of root on the admin socket", Socket::admin, User::root, other, kClosed},
      {"the application on the admin socket", Socket::admin, User::root, std::nullopt, kClosed},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto replies = call(row.socket, {kStatus}, row.user, row.program);
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_TRUE(replies[0].starts_with(row.reply)) << replies[0] << "\n" << guardLog();
  }
  EXPECT_TRUE(guard().running());
}

// Only the person at the machine is served: another account's process at the
// application's path, or one logged in from elsewhere, finds its connection
// closed, and takes no lock.
TEST_F(GuardEndToEndTest, OnlyThePersonAtTheMachineIsServed) {
  startGuard();
  const std::string idle = R"({"ok":true,"state":"idle","guardVersion":"1.2")";
  const struct {
    const char* name;
    std::function<void()> arrange;
    bool served;
  } rows[] = {
      {"no session", [] {}, false},
      {"logged in from another machine", [] { addRemoteSession("r1", 65534, "nobody"); }, false},
      {"at a seat, in the background",
       [] { addSeatSession("c5", "seat1", 65534, "nobody", false); }, false},
      {"in the foreground of its seat", [] { setSessionFlag("c5", "Active", true); }, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.arrange();
    // The guard hears of a session from logind's signals, in its own time.
    std::vector<std::string> status;
    waitUntil([&] {
      status = call(Socket::client, {kStatus}, User::nobody);
      return !row.served || (status.size() == 1 && status[0].starts_with(idle));
    });
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].starts_with(idle), row.served) << status[0];
    const auto held = call(Socket::client, {kHoldRequest}, User::nobody);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(!tokenOf(held[0]).empty(), row.served) << held[0] << "\n" << guardLog();
    EXPECT_EQ(guardHoldsSleepSwitch(), row.served);
  }
}

// logind moves the seat from one account to the other while the guard is off
// the CPU, so both sessions' PropertiesChanged wait for it together: the
// account that switched away loses its lock and is refused at its renewal,
// and the one now at the seat is served. Each round switches back.
TEST_F(GuardEndToEndTest, ASwitchOfUsersMovesTheSeatWhateverItsSignalsQueue) {
  addSeatSession("c1", "seat0", 65534, "nobody", false);
  startGuard();
  struct Account {
    User user;
    const char* session;
  };
  Account away{User::root, "c0"};
  Account person{User::nobody, "c1"};
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds && !HasFailure(); ++round) {
    SCOPED_TRACE(round);
    const auto token = tokenOf(call(Socket::client, {kHoldRequest}, away.user).at(0));
    ASSERT_FALSE(token.empty()) << guardLog();
    ASSERT_TRUE(guardHoldsSleepSwitch());

    ASSERT_EQ(::kill(guardPid(), SIGSTOP), 0);
    setSessionFlag(away.session, "Active", false);
    setSessionFlag(person.session, "Active", true);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(::kill(guardPid(), SIGCONT), 0);

    // Well before the lease would lapse.
    EXPECT_TRUE(waitUntil([&] { return !guardHoldsSleepSwitch(); }, std::chrono::seconds(10)));
    EXPECT_EQ(call(Socket::client, {withToken("renew", token)}, away.user),
              std::vector<std::string>{kClosed});
    const auto held = tokenOf(call(Socket::client, {kHoldRequest}, person.user).at(0));
    EXPECT_FALSE(held.empty()) << guardLog();
    EXPECT_TRUE(guardHoldsSleepSwitch());
    EXPECT_EQ(call(Socket::client, {withToken("release", held)}, person.user),
              std::vector<std::string>{R"({"ok":true})"});
    std::swap(away, person);
  }
}

// Only logind says who is at the seat, and a logind that restarted is asked
// again at once: the one at the seat keeps their lease and the lock and is
// served on a new connection (within 2 s of a restart), the other is refused.
TEST_F(GuardEndToEndTest, OnlyLogindSaysWhoIsAtTheSeat) {
  const auto restartLogind = [this](const std::string& sessions) {
    logind_->kill();
    logind_.emplace(*bus_, logindInhibitTemplate(), "org.freedesktop.login1", sessions);
  };
  const auto status = [this](User user) {
    const auto replies = call(Socket::client, {kStatus}, user);
    return replies.size() == 1 && replies[0].starts_with(R"({"ok":true)");
  };
  for (const auto& row : seatClaims()) {
    SCOPED_TRACE(row.name);
    guard_.reset();
    restartLogind("");
    addSeatClaimSessions();
    startGuard();
    const auto token = tokenOf(call(Socket::client, {kHoldRequest}).at(0));
    ASSERT_FALSE(token.empty()) << guardLog();

    row.act(restartLogind);
    const auto served = static_cast<User>(row.served);
    const auto refused = static_cast<User>(row.refused);
    EXPECT_TRUE(waitUntil([&] { return status(served); }, std::chrono::seconds(2))) << guardLog();
    bringVisitorForward();
    ASSERT_TRUE(waitUntil([&] { return status(User::visitor); })) << guardLog();

    if (served == User::root) {
      EXPECT_EQ(tokenOf(call(Socket::client, {withToken("renew", token)}).at(0)), token);
    } else {
      EXPECT_FALSE(tokenOf(call(Socket::client, {kHoldRequest}, served).at(0)).empty());
      EXPECT_EQ(call(Socket::client, {withToken("renew", token)}),
                std::vector<std::string>{kClosed});
    }
    EXPECT_TRUE(guardHoldsSleepSwitch()) << guardLog();
    EXPECT_EQ(call(Socket::client, {kHoldRequest}, refused), std::vector<std::string>{kClosed});
  }
}

// A logind that lists a closed lock for seconds more: the release is answered
// at once, the guard is idle while logind lets go in its own time, the lock
// goes, and a new hold is granted.
TEST_F(GuardEndToEndTest, AReleaseOutlastsALaggingLogind) {
  setReleaseLag(4000);
  startGuard();
  const auto token = tokenOf(call(Socket::client, {kHoldRequest}).at(0));
  ASSERT_FALSE(token.empty()) << guardLog();
  EXPECT_EQ(call(Socket::client, {withToken("release", token)}),
            std::vector<std::string>{R"({"ok":true})"});
  const auto status = call(Socket::client, {kStatus}).at(0);
  EXPECT_TRUE(status.starts_with(R"({"ok":true,"state":"idle")")) << status;
  EXPECT_TRUE(waitUntil([&] { return !guardHoldsSleepSwitch(); }));
  EXPECT_FALSE(tokenOf(call(Socket::client, {kHoldRequest}).at(0)).empty()) << guardLog();
}

}  // namespace
}  // namespace vigilix::testing
