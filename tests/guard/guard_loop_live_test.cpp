// The guard's loop in this process over real sockets, on a guard clock the
// test moves, taking and letting go of its lock in the mock logind: what no
// client may do to it.

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>

#include "dbus/mock_logind_test_fixture.h"
#include "guard/guard_end_to_end_fixture.h"
#include "platform/fs/file_system.h"
#include "platform/ipc/packet_socket.h"
#include "sleepguard/common/guard_names.h"
#include "sleepguard/core/logind_sleep_runner.h"
#include "sleepguard/service/guard_server.h"
#include "sleepguard/testing/fake_guard_clock.h"
#include "sleepguard/testing/fake_guard_sensors.h"
#include "sleepguard/testing/fake_guard_store.h"

namespace vigilix::testing {
namespace {

using platform::UniqueFd;

constexpr const char* kStatus = R"({"method":"status"})";
constexpr const char* kIdle = R"({"ok":true,"state":"idle")";

// Every peer runs the application installed under the root; each look at a
// peer's process is counted.
struct TheApplication final : platform::ProcessIdentity {
  int* looks;
  explicit TheApplication(int* counter) : looks(counter) {}
  std::expected<UniqueFd, int> openPidfd(pid_t) override {
    ++*looks;
    return UniqueFd(::dup(STDIN_FILENO));
  }
  bool isAlive(int) override { return true; }
  std::optional<std::uint64_t> startTicks(pid_t) override { return 1; }
  std::optional<std::string> executablePath(pid_t) override {
    return platform::FileSystem::pathFor(VGXGuardNames::appPath()).string();
  }
};

bool holdsSleepSwitch() {
  for (const auto& lock : locksOf(::getpid())) {
    if (isSleepSwitchLock(lock)) return true;
  }
  return false;
}

class GuardLoopLiveTest : public GuardEndToEndFixture {
 protected:
  void SetUp() override {
    GuardEndToEndFixture::SetUp();
    if (IsSkipped()) return;
    ::alarm(25);  // a loop that blocks on a client fails the test here rather than hang it
    daemon_.recoverAtStart();
    server_.emplace(
        daemon_, clock_,
        VGXGuardListeners{
            std::move(*platform::listenPacketSocket(socketPath(Socket::client), 0666)),
            std::move(*platform::listenPacketSocket(socketPath(Socket::admin), 0600))},
        VGXGuardServer::Peers{},
        VGXGuardServer::Parts{
            std::make_unique<TheApplication>(&looks_), VGXSeatSessions::live(), nullptr, {}});
  }
  void TearDown() override { ::alarm(0); }

  UniqueFd connect() {
    return std::move(*platform::connectPacketSocket(socketPath(Socket::client)));
  }
  // Sends `request` and runs passes of the loop until the reply comes;
  // "closed" when the guard closed instead.
  std::string ask(const UniqueFd& client, const std::string& request) {
    if (!platform::sendPacket(client.get(), request)) return "closed";
    pollfd replied{client.get(), POLLIN, 0};
    for (int pass = 0; pass < 10'000 && ::poll(&replied, 1, 0) == 0; ++pass) {
      server_->step(1'000'000);
    }
    const auto reply = platform::receivePacket(client.get());
    return reply && !reply->closed ? reply->bytes : "closed";
  }

  // Runs passes of the loop until `condition` holds (20 s at most, real time).
  bool stepUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      server_->step(10'000'000);
    }
    return true;
  }
  std::string hold(const UniqueFd& client) { return ask(client, kHoldRequest); }
  // A connection the guard accepted: a status is answered on it.
  UniqueFd admitted() {
    UniqueFd client;
    stepUntil([&] {
      client = connect();
      return ask(client, kStatus) != "closed";
    });
    return client;
  }

  FakeGuardClock clock_;
  FakeGuardSensors sensors_{clock_};
  FakeGuardStore store_;
  VGXLogindSleepRunner runner_{"Closed-lid keep-awake"};
  VGXManagedPolicySource policies_{root_ / "managed", [](std::uint32_t) { return "root"; }};
  VGXGuardDaemon daemon_{runner_, sensors_, clock_, store_, policies_, "feed"};
  int looks_ = 0;
  std::optional<VGXGuardServer> server_;
};

// A client sends and never reads its replies while another holds a lease that
// is not renewed: the guard drops the first, the lease ends 30 s after the
// hold on the guard's clock (not at the next tick, 5 s later) and logind lets
// go of the lock, and a third client is answered.
TEST_F(GuardLoopLiveTest, AClientThatNeverReadsStallsNothing) {
  clock_.advance(5);  // between two ticks
  const UniqueFd holder = connect();
  ASSERT_FALSE(tokenOf(hold(holder)).empty());
  ASSERT_TRUE(holdsSleepSwitch());

  const UniqueFd stalled = connect();
  bool dropped = false;
  for (int sent = 0; !dropped && sent < 100'000; server_->step(0)) {
    const ssize_t result =
        ::send(stalled.get(), kStatus, std::strlen(kStatus), MSG_DONTWAIT | MSG_NOSIGNAL);
    sent += result > 0 ? 1 : 0;
    dropped = result < 0 && errno != EAGAIN;
  }
  EXPECT_TRUE(dropped);

  clock_.advance(VGXGuardDaemon::kLeaseSeconds - 0.001);
  server_->step(0);
  EXPECT_TRUE(holdsSleepSwitch());
  clock_.advance(0.001);
  server_->step(0);
  EXPECT_TRUE(stepUntil([] { return !holdsSleepSwitch(); }));
  const UniqueFd third = connect();
  EXPECT_TRUE(ask(third, kStatus).starts_with(kIdle));
}

// Another user floods the guard with silent connections while the guard may
// open few descriptors: the flood is closed at accept, its process looked at
// only up to the cap, and the person at the machine is answered.
TEST_F(GuardLoopLiveTest, AFloodOfSilentConnectionsLeavesOthersServed) {
  rlimit saved{};
  ::getrlimit(RLIMIT_NOFILE, &saved);
  rlimit tight{512, saved.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  struct Restore {
    rlimit limit;
    ~Restore() { ::setrlimit(RLIMIT_NOFILE, &limit); }
  } restore{saved};

  constexpr int kFlood = 2000;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t flooder = ::fork();
  if (flooder == 0) {
    const rlimit wide{kFlood + 64, kFlood + 64};
    if (::setrlimit(RLIMIT_NOFILE, &wide) != 0 || ::setgroups(0, nullptr) != 0 ||
        ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
      ::_exit(1);
    }
    for (int made = 0; made < kFlood; ++made) {
      auto connection = platform::connectPacketSocket(socketPath(Socket::client));
      if (!connection) ::_exit(2);
      (void)connection->release();  // open until the process ends
    }
    (void)!::write(ready[1], "y", 1);
    ::pause();
  }
  ::close(ready[1]);
  char flooded = 'n';
  pollfd done{ready[0], POLLIN, 0};
  for (int pass = 0; pass < 10'000 && ::poll(&done, 1, 0) == 0; ++pass) server_->step(1'000'000);
  (void)!::read(ready[0], &flooded, 1);

  const UniqueFd client = connect();
  const std::string reply = ask(client, kStatus);
  ::kill(flooder, SIGKILL);
  ::waitpid(flooder, nullptr, 0);
  ::close(ready[0]);
  EXPECT_EQ(flooded, 'y');
  EXPECT_TRUE(reply.starts_with(kIdle)) << reply;
  EXPECT_LE(looks_, 4 + 1);  // the flooding user's cap, and the client
}

// The person at the machine holds a lease; when logind says they are no
// longer at the seat, the lease ends and the connection they kept closes, and
// a new connection of theirs is refused while they are away.
TEST_F(GuardLoopLiveTest, WhoLeavesTheSeatLosesLeaseAndConnection) {
  struct Row {
    const char* name;
    const char* session;
    std::function<void(const char*)> leave;
  };
  const Row rows[] = {
      {"logged out", "c1", [](const char* id) { removeSession(id); }},
      {"switched away", "c2", [](const char* id) { setSessionFlag(id, "Active", false); }},
  };
  removeSession("c0");  // the fixture's; each row sits down afresh
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    addSeatSession(row.session, "seat0", 0, "root", true);
    // The guard may still know the fixture's session, gone a moment ago, and not yet the new
    // one: a status can pass before the person is seated again, so a hold is what is awaited.
    UniqueFd client;
    ASSERT_TRUE(stepUntil([&] {
      client = connect();
      return !tokenOf(hold(client)).empty();
    }));
    ASSERT_TRUE(holdsSleepSwitch());

    row.leave(row.session);
    pollfd closed{client.get(), POLLIN, 0};
    EXPECT_TRUE(stepUntil([&] { return ::poll(&closed, 1, 0) == 1 && !holdsSleepSwitch(); }));
    EXPECT_EQ(hold(client), "closed");
    EXPECT_EQ(ask(connect(), kStatus), "closed");
  }
}

// logind answering each call in 0.5 s while 40 processes of an account not
// at a seat connect: the person at the machine is answered at once, and the
// lease still lapses 30 s after the hold.
TEST_F(GuardLoopLiveTest, ASlowLogindAndAFloodOfStrangersDelayNobody) {
  const UniqueFd holder = admitted();
  ASSERT_FALSE(tokenOf(hold(holder)).empty());
  setCallLag(500);

  constexpr int kStrangers = 40;
  int connected[2];
  ASSERT_EQ(::pipe(connected), 0);
  std::vector<pid_t> strangers;
  for (int made = 0; made < kStrangers; ++made) {
    const pid_t child = ::fork();
    if (child == 0) {
      if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
          ::setresuid(65534, 65534, 65534) != 0) {
        ::_exit(1);
      }
      auto connection = platform::connectPacketSocket(socketPath(Socket::client));
      (void)!::write(connected[1], connection ? "y" : "n", 1);
      ::pause();
      ::_exit(0);
    }
    strangers.push_back(child);
  }
  ::close(connected[1]);
  // All of them wait to be accepted when the person asks.
  std::string made;
  for (char byte = 0; made.size() < kStrangers && ::read(connected[0], &byte, 1) == 1;) {
    made += byte;
  }
  ::close(connected[0]);
  EXPECT_EQ(made, std::string(kStrangers, 'y'));
  const auto asked = std::chrono::steady_clock::now();
  const std::string status = ask(holder, kStatus);
  const auto took = std::chrono::steady_clock::now() - asked;
  for (const pid_t child : strangers) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  EXPECT_TRUE(status.starts_with(R"({"ok":true,"state":"held:0")")) << status;
  EXPECT_LT(took, std::chrono::milliseconds(100));

  clock_.advance(VGXGuardDaemon::kLeaseSeconds - 1);
  server_->step(0);
  EXPECT_TRUE(holdsSleepSwitch());
  clock_.advance(2);
  EXPECT_TRUE(stepUntil([] { return !holdsSleepSwitch(); }));
}

// A lease renewed each period: each renewal brings the tick, in its own wake-up and sampling the
// sensors once, and the app-missing check with the tick before which it falls due; without a
// renewal the tick comes a period and a tenth after the last.
TEST_F(GuardLoopLiveTest, RenewalsBringTheTickAndTheAppMissingCheck) {
  int checks = 0;
  server_.emplace(
      daemon_, clock_,
      VGXGuardListeners{std::move(*platform::listenPacketSocket(socketPath(Socket::client), 0666)),
                        std::move(*platform::listenPacketSocket(socketPath(Socket::admin), 0600))},
      VGXGuardServer::Peers{},
      VGXGuardServer::Parts{std::make_unique<TheApplication>(&looks_), VGXSeatSessions::live(),
                            nullptr, [&] { ++checks; }});
  const UniqueFd holder = admitted();
  const std::string renew = R"({"method":"renew","token":")" + tokenOf(hold(holder)) + R"("})";
  clock_.advance(10);  // the first tick, 10 s after the start, comes at the first renewal
  ASSERT_TRUE(ask(holder, renew).starts_with(R"({"ok":true)"));
  const struct {
    const char* name;
    double seconds;  // on the guard clock since the step before
    bool renews;
    int samples;
    int checks;
  } steps[] = {
      {"20 s", 10, true, 1, 0},
      {"30 s", 10, true, 1, 0},
      {"40 s", 10, true, 1, 0},
      {"50 s: the check due at 60 s comes with it", 10, true, 1, 1},
      {"60 s", 10, true, 1, 0},
      {"no renewal, 10.5 s after the last", 10.5, false, 0, 0},
      {"11 s after", 0.5, false, 1, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    const int samples = sensors_.samples;
    checks = 0;
    clock_.advance(step.seconds);
    if (step.renews) {
      EXPECT_TRUE(ask(holder, renew).starts_with(R"({"ok":true)"));
    } else {
      server_->step(0);
    }
    EXPECT_EQ(sensors_.samples - samples, step.samples);
    EXPECT_EQ(checks, step.checks);
  }
  EXPECT_TRUE(holdsSleepSwitch());
}

// logind answering each call in 0.5 s: while one client's hold waits for its
// lock, another client's status is answered at once with the state before the
// hold, and the hold is then answered with the lock taken.
TEST_F(GuardLoopLiveTest, AHoldWaitingOnALaggingLogindDelaysNobody) {
  const UniqueFd holder = admitted();
  const UniqueFd other = admitted();
  setCallLag(500);
  ASSERT_TRUE(platform::sendPacket(holder.get(), kHoldRequest));
  const auto asked = std::chrono::steady_clock::now();
  const std::string status = ask(other, kStatus);
  const auto took = std::chrono::steady_clock::now() - asked;
  EXPECT_TRUE(status.starts_with(kIdle)) << status;
  EXPECT_LT(took, std::chrono::milliseconds(100));

  pollfd replied{holder.get(), POLLIN, 0};
  EXPECT_TRUE(stepUntil([&] { return ::poll(&replied, 1, 0) == 1; }));
  const auto reply = platform::receivePacket(holder.get());
  ASSERT_TRUE(reply && !reply->closed);
  EXPECT_FALSE(tokenOf(reply->bytes).empty()) << reply->bytes;
  setCallLag(0);
  EXPECT_TRUE(holdsSleepSwitch());
  EXPECT_TRUE(ask(other, kStatus).starts_with(R"({"ok":true,"state":"held:)"));
}

// logind answering each call in 0.5 s and dropping a closed lock a second
// later: one client's release and the lease's lapse leave another client's
// status answered at once, and the lock still goes.
TEST_F(GuardLoopLiveTest, ALaggingLogindLettingGoDelaysNobody) {
  const struct {
    const char* name;
    std::function<void(const UniqueFd&, const std::string&)> end;
  } rows[] = {
      {"released",
       [](const UniqueFd& holder, const std::string& token) {
         ASSERT_TRUE(platform::sendPacket(holder.get(),
                                          R"({"method":"release","token":")" + token + R"("})"));
       }},
      {"lapsed", [this](const UniqueFd&,
                        const std::string&) { clock_.advance(VGXGuardDaemon::kLeaseSeconds + 1); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    setCallLag(0);
    const UniqueFd holder = admitted();
    const UniqueFd other = admitted();
    const std::string token = tokenOf(hold(holder));
    ASSERT_FALSE(token.empty());
    ASSERT_TRUE(holdsSleepSwitch());
    setReleaseLag(1000);
    setCallLag(500);

    const auto asked = std::chrono::steady_clock::now();
    row.end(holder, token);
    const std::string status = ask(other, kStatus);
    const auto took = std::chrono::steady_clock::now() - asked;
    EXPECT_TRUE(status.starts_with(kIdle)) << status;
    EXPECT_LT(took, std::chrono::milliseconds(100));
    // The mock answers one call at a time: a lag on every look of ours would starve the
    // guard's own confirmation behind them.
    setCallLag(0);
    EXPECT_TRUE(stepUntil([] { return !holdsSleepSwitch(); }));
    EXPECT_TRUE(ask(other, kStatus).starts_with(kIdle));
    setReleaseLag(0);
  }
  setCallLag(0);
}

}  // namespace
}  // namespace vigilix::testing
