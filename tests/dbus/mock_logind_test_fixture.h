#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbus/dbus_mock.h"
#include "platform/power/logind_inhibitors.h"

struct sd_bus_message;

namespace vigilix::testing {

// The locks logind lists for process `pid` (a failed listing fails the test).
std::vector<platform::LogindInhibitor> locksOf(pid_t pid);

// What a test makes the local logind template do, on the system bus in force;
// a failed call fails the test.
// Calls `interface`.`member` on logind's object (the mock's own
// org.freedesktop.DBus.Mock or Properties), arguments from `append`.
void callLogind(const char* interface, const char* member,
                const std::function<int(sd_bus_message*)>& append);
// logind's PrepareForSleep(sleeping).
void emitPrepareForSleep(bool sleeping);
// logind lets go of every "block" lock, as one that lost them would.
void dropBlockLocks();
// While true, logind refuses "block" locks (as polkit would).
void refuseBlockLocks(bool refuse);
// logind lists a closed lock for `milliseconds` more (0: drops it at once).
void setReleaseLag(std::uint32_t milliseconds);
// ListSessions, ListInhibitors and Inhibit each take `milliseconds` (0: answer at once).
void setCallLag(std::uint32_t milliseconds);
// Session `id` ends, as at logout.
void removeSession(const char* id);
void setLidClosed(bool closed);
// Seat "seat0", user 1000 "tester" and its active session "c1".
void addLogindSession();
// A session `id` of user `uid` named `name` on `seat` (created as needed),
// active or in the background, as a login at the machine has it.
void addSeatSession(const char* id, const char* seat, std::uint32_t uid, const char* name,
                    bool active);
// A session `id` of user `uid` logged in from another machine (no seat).
void addRemoteSession(const char* id, std::uint32_t uid, const char* name);
// Sets the Boolean property `name` of session `id`.
void setSessionFlag(const char* id, const char* name, bool value);

// A signal dressed as logind's, broadcast by account `uid` (a failed send
// fails the test): session `id`'s PropertiesChanged with Active `active`, or
// its SessionRemoved.
enum class ForgedSignal { active, inactive, removed };
void forgeSessionSignal(std::uint32_t uid, const char* id, ForgedSignal signal);

// A session that a restarted logind restores, unannounced, before it answers.
struct RestoredSession {
  const char* id;
  const char* seat;
  std::uint32_t uid;
  const char* name;
  bool active;
};
// The logind template's parameters for those sessions.
std::string restoredSessions(const std::vector<RestoredSession>& sessions);

// What another account, or a logind that restarted, may do to the seat:
// before each act root's "c0" is in the foreground of seat0, nobody's "c1"
// in its background (addSeatClaimSessions), and visitor 1001's "c9" in the
// background of seat1. After it `served` is at the seat and `refused` not.
struct SeatClaim {
  const char* name;
  // `restartLogind` kills logind and starts it again with the given template parameters.
  std::function<void(const std::function<void(const std::string&)>& restartLogind)> act;
  std::uint32_t served;
  std::uint32_t refused;
};
std::vector<SeatClaim> seatClaims();
void addSeatClaimSessions();
// logind's own next word, which a follower hears after anything before it:
// the visitor's session comes to the foreground.
inline constexpr std::uint32_t kSeatClaimVisitor = 1001;
void bringVisitorForward();

// Tests against logind on a private system bus. The bus and the mock start
// with the suite and stop after it; a test that killed the mock gets a new
// one at the next test's start.
class MockLogindTest : public ::testing::Test {
 protected:
  static void TearDownTestSuite();
  void SetUp() override;

  static PrivateSystemBus& bus() { return *bus_; }
  static DbusMock& logind() { return *logind_; }

 private:
  static std::unique_ptr<PrivateSystemBus> bus_;
  static std::unique_ptr<DbusMock> logind_;
};

}  // namespace vigilix::testing
