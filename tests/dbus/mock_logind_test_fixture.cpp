#include "dbus/mock_logind_test_fixture.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <exception>
#include <filesystem>

#include "dbus/mock_calls.h"
#include "dbus/raw_arguments.h"
#include "platform/dbus/bus_connection.h"
#include "testing/temporary_folder.h"

namespace vigilix::testing {

namespace {

// The template's own interface, for what tests make logind do.
constexpr const char* kTestInterface = "run.tarvo.vigilix.MockLogind";

}  // namespace

std::unique_ptr<PrivateSystemBus> MockLogindTest::bus_;
std::unique_ptr<DbusMock> MockLogindTest::logind_;

std::vector<platform::LogindInhibitor> locksOf(pid_t pid) {
  auto locks = platform::LiveLogindInhibitors().listInhibitors();
  EXPECT_TRUE(locks.has_value()) << locks.error().description();
  std::vector<platform::LogindInhibitor> found;
  if (!locks) return found;
  std::copy_if(locks->begin(), locks->end(), std::back_inserter(found),
               [pid](const platform::LogindInhibitor& lock) {
                 return lock.pid == static_cast<std::uint32_t>(pid);
               });
  return found;
}

void MockLogindTest::TearDownTestSuite() {
  logind_.reset();
  bus_.reset();
}

void MockLogindTest::SetUp() {
  try {
    if (!bus_) bus_ = std::make_unique<PrivateSystemBus>();
    if (!logind_ || !bus_->hasOwner("org.freedesktop.login1")) {
      logind_.reset();
      logind_ =
          std::make_unique<DbusMock>(*bus_, logindInhibitTemplate(), "org.freedesktop.login1");
    }
  } catch (const std::exception& error) {
    FAIL() << error.what();
  }
}

void callLogind(const char* interface, const char* member,
                const std::function<int(sd_bus_message*)>& append) {
  auto bus = platform::BusConnection::openSystem();
  ASSERT_TRUE(bus.has_value()) << bus.error().description();
  auto reply = bus->call({"org.freedesktop.login1", "/org/freedesktop/login1", interface, member},
                         rawArguments(append));
  ASSERT_TRUE(reply.has_value()) << reply.error().description();
}

void emitPrepareForSleep(bool sleeping) {
  callLogind("org.freedesktop.DBus.Mock", "EmitSignal", [sleeping](sd_bus_message* message) {
    return sd_bus_message_append(message, "sssav", "org.freedesktop.login1.Manager",
                                 "PrepareForSleep", "b", 1, "b", sleeping ? 1 : 0);
  });
}

void dropBlockLocks() {
  callLogind(kTestInterface, "DropLocks", [](sd_bus_message*) { return 0; });
}

void refuseBlockLocks(bool refuse) {
  callLogind("org.freedesktop.DBus.Properties", "Set", [refuse](sd_bus_message* message) {
    return sd_bus_message_append(message, "ssv", kTestInterface, "RefuseBlockLocks", "b",
                                 refuse ? 1 : 0);
  });
}

void setReleaseLag(std::uint32_t milliseconds) {
  callLogind("org.freedesktop.DBus.Properties", "Set", [milliseconds](sd_bus_message* message) {
    return sd_bus_message_append(message, "ssv", kTestInterface, "ReleaseLagMs", "u", milliseconds);
  });
}

void setCallLag(std::uint32_t milliseconds) {
  callLogind("org.freedesktop.DBus.Properties", "Set", [milliseconds](sd_bus_message* message) {
    return sd_bus_message_append(message, "ssv", kTestInterface, "CallLagMs", "u", milliseconds);
  });
}

void removeSession(const char* id) {
  callLogind(kTestInterface, "RemoveSession",
             [id](sd_bus_message* m) { return sd_bus_message_append(m, "s", id); });
}

void setLidClosed(bool closed) {
  callLogind("org.freedesktop.DBus.Properties", "Set", [closed](sd_bus_message* message) {
    return sd_bus_message_append(message, "ssv", "org.freedesktop.login1.Manager", "LidClosed", "b",
                                 closed ? 1 : 0);
  });
}

void addLogindSession() {
  callLogind("org.freedesktop.DBus.Mock", "AddSeat",
             [](sd_bus_message* m) { return sd_bus_message_append(m, "s", "seat0"); });
  callLogind("org.freedesktop.DBus.Mock", "AddUser",
             [](sd_bus_message* m) { return sd_bus_message_append(m, "usb", 1000u, "tester", 1); });
  callLogind("org.freedesktop.DBus.Mock", "AddSession", [](sd_bus_message* m) {
    return sd_bus_message_append(m, "ssusb", "c1", "seat0", 1000u, "tester", 1);
  });
}

void addSeatSession(const char* id, const char* seat, std::uint32_t uid, const char* name,
                    bool active) {
  callLogind("org.freedesktop.DBus.Mock", "AddSession", [&](sd_bus_message* m) {
    return sd_bus_message_append(m, "ssusb", id, seat, uid, name, active ? 1 : 0);
  });
}

void addRemoteSession(const char* id, std::uint32_t uid, const char* name) {
  callLogind("org.freedesktop.DBus.Mock", "AddRemoteSession", [&](sd_bus_message* m) {
    return sd_bus_message_append(m, "susss", id, uid, name, "192.0.2.7", "pts/0");
  });
}

void setSessionFlag(const char* id, const char* name, bool value) {
  const std::string path = std::string("/org/freedesktop/login1/session/") + id;
  setSystemBoolProperty("org.freedesktop.login1", path.c_str(), "org.freedesktop.login1.Session",
                        name, value);
}

void forgeSessionSignal(std::uint32_t uid, const char* id, ForgedSignal signal) {
  const std::string path = std::string("/org/freedesktop/login1/session/") + id;
  const std::string account = std::to_string(uid);
  std::vector<std::string> argv = {"/usr/bin/setpriv",
                                   "--reuid=" + account,
                                   "--regid=" + account,
                                   "--clear-groups",
                                   "/usr/bin/busctl",
                                   "--system",
                                   "emit"};
  if (signal == ForgedSignal::removed) {
    argv.insert(argv.end(), {"/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                             "SessionRemoved", "so", id, path});
  } else {
    argv.insert(argv.end(), {path, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                             "sa{sv}as", "org.freedesktop.login1.Session", "1", "Active", "b",
                             signal == ForgedSignal::active ? "true" : "false", "0"});
  }
  const std::filesystem::path folder = makeTemporaryFolder("vigilix-forged");
  TestChildProcess sender(argv, folder / "busctl.log");
  EXPECT_EQ(sender.wait(), 0) << readFile(folder / "busctl.log");
  std::filesystem::remove_all(folder);
}

std::string restoredSessions(const std::vector<RestoredSession>& sessions) {
  // The names are the tests' own, plain words: nothing in them needs escaping.
  std::string rows;
  for (const auto& session : sessions) {
    if (!rows.empty()) rows += ",";
    rows += std::string("[\"") + session.id + "\",\"" + session.seat + "\"," +
            std::to_string(session.uid) + ",\"" + session.name + "\"," +
            (session.active ? "true" : "false") + "]";
  }
  return R"({"sessions":[)" + rows + "]}";
}

void addSeatClaimSessions() {
  addSeatSession("c0", "seat0", 0, "root", true);
  addSeatSession("c1", "seat0", 65534, "nobody", false);
  addSeatSession("c9", "seat1", kSeatClaimVisitor, "visitor", false);
}

void bringVisitorForward() { setSessionFlag("c9", "Active", true); }

std::vector<SeatClaim> seatClaims() {
  const auto forged = [](std::uint32_t uid, const char* id, ForgedSignal signal) {
    return [=](const auto&) { forgeSessionSignal(uid, id, signal); };
  };
  constexpr std::uint32_t kWwwData = 33;  // no session at all
  return {
      {"another account says the person's session went to the background",
       forged(kWwwData, "c0", ForgedSignal::inactive), 0, 65534},
      {"another account says the person's session ended",
       forged(kWwwData, "c0", ForgedSignal::removed), 0, 65534},
      {"an account in the background says its session came to the foreground",
       forged(65534, "c1", ForgedSignal::active), 0, 65534},
      {"logind restarts in the middle of a switch and announces nothing",
       [](const std::function<void(const std::string&)>& restartLogind) {
         restartLogind(restoredSessions({{"c0", "seat0", 0, "root", false},
                                         {"c1", "seat0", 65534, "nobody", true},
                                         {"c9", "seat1", kSeatClaimVisitor, "visitor", false}}));
       },
       65534, 0},
  };
}

}  // namespace vigilix::testing
