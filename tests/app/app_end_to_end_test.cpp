// The built program under a private session bus and a private system bus
// with a mock logind, driven from outside as a shell would drive it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "agenttools/agent_tool_table.h"
#include "app/app_end_to_end_fixture.h"
#include "app/tray_host_client.h"
#include "dbus/dbus_mock.h"
#include "dbus/main_loop_waiting.h"
#include "dbus/mock_calls.h"
#include "dbus/mock_logind_test_fixture.h"
#include "dbus/private_bus.h"
#include "dbus/test_child_process.h"
#include "dbus/tray_host.h"
#include "platform/dbus/async_bus_connection.h"
#include "platform/dbus/bus_connection.h"
#include "platform/defaults/live_user_defaults.h"
#include "platform/defaults/user_defaults.h"
#include "platform/notifications/dbus_notification_center.h"

namespace vigilix::testing {
namespace {

constexpr bool kDirectBuild = VIGILIX_DIRECT_BUILD;
constexpr const char* kRequestName = "run.tarvo.vigilix.cli.request";
constexpr const char* kReplyName = "run.tarvo.vigilix.cli.reply";
constexpr MockObject kNoticeDaemon{"org.freedesktop.Notifications",
                                   "/org/freedesktop/Notifications"};

class AppEndToEndTest : public AppEndToEndFixture {
 protected:
  ~AppEndToEndTest() override { app_.reset(); }

  void SetUp() override {
    auto connection = platform::AsyncBusConnection::open(platform::BusKind::Session);
    ASSERT_TRUE(connection) << connection.error().description();
    connection_ = std::move(*connection);
    center_ = std::make_unique<platform::DBusNotificationCenter>(connection_);
    replyObserver_ = center_->addObserver(
        kReplyName, [this](const std::string&, const std::optional<std::string>& object) {
          if (object) replies_.push_back(nlohmann::json::parse(*object, nullptr, false));
        });
    startApplication();
    // The hub observes requests once it has started, just after it owns the name.
    // Until then (and until this test's own match is in place) a request
    // goes unanswered, so the first one is repeated.
    bool answered = false;
    for (int attempt = 0; attempt < 10 && !answered; ++attempt) {
      const std::string nonce = "start-" + std::to_string(attempt);
      answered = ask(R"({"v":2,"nonce":")" + nonce + R"(","verb":"epoch"})").is_object();
    }
    ASSERT_TRUE(answered) << readFile(home_ / "app.log");
  }

  // Posts `request` with dbus-send and answers the reply to its nonce (null
  // when none came in time).
  nlohmann::json ask(const std::string& request) {
    const std::string nonce = nlohmann::json::parse(request)["nonce"];
    TestChildProcess send({"/usr/bin/dbus-send", "--session", "--type=signal",
                           "/run/tarvo/vigilix/DistributedNotificationCenter",
                           "run.tarvo.vigilix.DistributedNotificationCenter.Posted",
                           std::string("string:") + kRequestName, "string:" + request},
                          home_ / "dbus-send.log");
    nlohmann::json found;
    runMainLoopUntil(
        [&] {
          for (const auto& reply : replies_) {
            if (reply.is_object() && reply.value("nonce", "") == nonce) found = reply;
          }
          return !found.is_null();
        },
        std::chrono::seconds(2));
    return found;
  }

  std::optional<std::string> savedState() const {
    platform::LiveUserDefaults defaults(platform::kStandardDomain, false);
    const auto data = defaults.dataValue("run.tarvo.vigilix.AwakeState");
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
  }

  std::shared_ptr<platform::AsyncBusConnection> connection_;
  std::unique_ptr<platform::DBusNotificationCenter> center_;
  platform::ObserverHandle replyObserver_;
  std::vector<nlohmann::json> replies_;
};

TEST_F(AppEndToEndTest, RequestsOnTheSessionBusAreAnswered) {
  const nlohmann::json epoch = ask(R"({"v":2,"nonce":"e1","verb":"epoch"})");
  ASSERT_TRUE(epoch.is_object());
  const nlohmann::json hold = nlohmann::json{
      {"v", 2},     {"nonce", "h1"},    {"verb", "hold"},          {"id", "claude:e2e"},
      {"ttl", 600}, {"tool", "claude"}, {"epoch", epoch["epoch"]}, {"gen", epoch["gen"]}};
  struct Row {
    const char* name;
    std::string request;
    const char* nonce;
  };
  const Row rows[] = {
      {"hold", hold.dump(), "h1"},
      {"release", R"({"v":2,"nonce":"r1","verb":"release","id":"claude:e2e"})", "r1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const nlohmann::json reply = ask(row.request);
    ASSERT_TRUE(reply.is_object()) << readFile(home_ / "app.log");
    EXPECT_EQ(reply["nonce"], row.nonce);
    EXPECT_EQ(reply["status"], "ok") << reply.dump();
  }
}

TEST_F(AppEndToEndTest, AHoldTakesALogindInhibitorAndItsReleaseFreesIt) {
  const nlohmann::json epoch = ask(R"({"v":2,"nonce":"e2","verb":"epoch"})");
  ASSERT_TRUE(epoch.is_object());
  const nlohmann::json hold = {{"v", 2},
                               {"nonce", "h2"},
                               {"verb", "hold"},
                               {"id", "claude:e2e"},
                               {"ttl", 600},
                               {"tool", "claude"},
                               {"corr", "c1"},
                               {"seq", 1},
                               {"epoch", epoch["epoch"]},
                               {"gen", epoch["gen"]}};
  struct Row {
    const char* name;
    std::string request;
    bool listed;
  };
  const Row rows[] = {
      {"the hold takes an inhibitor", hold.dump(), true},
      {"a release of another turn leaves it",
       R"({"v":2,"nonce":"r1","verb":"release","id":"claude:e2e","corr":"c1","seq":2})", true},
      {"the release of the hold's turn frees it",
       R"({"v":2,"nonce":"r2","verb":"release","id":"claude:e2e","corr":"c1","seq":1})", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_EQ(ask(row.request)["status"], "ok") << readFile(home_ / "app.log");
    std::string listing;
    EXPECT_TRUE(waitUntil([&] {
      listing = listedInhibitors();
      return (listing.find("\"Vigilix: ") != std::string::npos) == row.listed;
    })) << listing
        << readFile(home_ / "app.log");
  }
}

TEST_F(AppEndToEndTest, SecondLaunchHandsItsAddressToTheRunningInstance) {
  TestChildProcess second({VIGILIX_APP_PROGRAM, "vigilix:///activate?minutes=5"},
                          home_ / "second.log");
  EXPECT_EQ(second.wait(), 0) << readFile(home_ / "second.log");
  std::optional<std::string> state;
  EXPECT_TRUE(waitUntil([&] {
    state = savedState();
    return state && state->find(R"("total":300)") != std::string::npos;
  })) << state.value_or("(no saved state)")
      << "\n"
      << readFile(home_ / "app.log");
  EXPECT_TRUE(app_->running());
  // The second start touches nothing of the running one's (no shortcut grab, no tray, no
  // window): it says it hands over, and nothing else. The running one tells the address in one
  // line.
  const std::string secondLog = readFile(home_ / "second.log");
  EXPECT_EQ(std::count(secondLog.begin(), secondLog.end(), '\n'), 1) << secondLog;
  EXPECT_NE(secondLog.find("Vigilix is already running; handing the request to it."),
            std::string::npos)
      << secondLog;
  EXPECT_NE(readFile(home_ / "app.log")
                .find("] <default> Handling the address vigilix:///activate?minutes=5\n"),
            std::string::npos)
      << readFile(home_ / "app.log");
}

// `doctor` through the command-line road: every health line after a fresh
// check, and `error` as soon as one line is an error.
TEST_F(AppEndToEndTest, DoctorAnswersEveryHealthLine) {
  const auto hold = [&](const char* nonce) {
    const nlohmann::json epoch =
        ask(R"({"v":2,"nonce":"e-)" + std::string(nonce) + R"(","verb":"epoch"})");
    const nlohmann::json request{
        {"v", 2},     {"nonce", nonce},   {"verb", "hold"},          {"id", "claude:doctor"},
        {"ttl", 600}, {"tool", "claude"}, {"epoch", epoch["epoch"]}, {"gen", epoch["gen"]}};
    ASSERT_EQ(ask(request.dump())["status"], "ok");
  };
  const auto sleepDelayed = [&] {
    return std::ranges::any_of(locksOf(app_->pid()), [](const platform::LogindInhibitor& lock) {
      return lock.mode == "delay";
    });
  };
  struct Row {
    const char* name;
    std::function<void()> arrange;
    const char* status;
    const char* protection;
    const char* incidents;
  };
  const Row rows[] = {
      {"nothing kept awake", [] {}, "ok", "Not expected", "0 recorded"},
      {"a hold logind lists", [&] { hold("h1"); }, "ok", "Verified", "0 recorded"},
      {"slept while kept awake",
       [&] {
         ASSERT_TRUE(waitUntil([&] { return sleepDelayed(); }));
         emitPrepareForSleep(true);
         // The program lets go of its delay once the incident is on record.
         ASSERT_TRUE(waitUntil([&] { return !sleepDelayed(); }));
         emitPrepareForSleep(false);
       },
       "ok", "Verified", "1 recorded, some not yet seen: Check Keep-Awake Health marks them seen"},
      {"a hold whose lock logind refuses",
       [&] {
         // The lock held is kept by a renewed hold: logind must lose it and refuse its repair.
         refuseBlockLocks(true);
         dropBlockLocks();
         hold("h2");
       },
       "error",
       "Vigilix couldn't keep your computer awake: logind refused or dropped its lock; check that "
       "systemd-logind is running, then turn Keep Awake off and on",
       "2 recorded, some not yet seen: Check Keep-Awake Health marks them seen"},
  };
  int asked = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.arrange();
    const std::string nonce = "d" + std::to_string(++asked);
    const nlohmann::json reply = ask(R"({"v":2,"nonce":")" + nonce + R"(","verb":"doctor"})");
    ASSERT_TRUE(reply.is_object()) << readFile(home_ / "app.log");
    EXPECT_EQ(reply["status"], row.status) << reply.dump();
    const auto lines = nlohmann::json::parse(reply.value("doctor", "null"), nullptr, false);
    ASSERT_TRUE(lines.is_array()) << reply.dump();
    std::vector<std::string> titles;
    std::map<std::string, std::string> details;
    for (const auto& line : lines) {
      titles.push_back(line["title"]);
      details[line["title"]] = line["detail"];
    }
    // The direct composition registers closed-lid mode's lines first, then the launch the
    // agent hooks' lines, before the verifier starts.
    std::vector<std::string> expected;
    // Closed-lid mode never turned on: one line, and nothing about a helper.
    if (kDirectBuild) expected = {"Closed-lid mode"};
    for (const auto& tool : kAgentToolTable)
      expected.push_back(std::string(tool.displayName) + " hooks");
    expected.insert(expected.end(), {"Keep Awake", "Protection", "Keep-Awake Requests", "Incidents",
                                     "Migration", "Managed Settings"});
    // Only a build without the direct features says what it lacks.
    if (!kDirectBuild) expected.push_back("Closed-lid helper");
    expected.insert(expected.end(), {"Desktop Inhibitor", "Tray Icon"});
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(details["Protection"], row.protection);
    EXPECT_EQ(details["Incidents"], row.incidents);
    EXPECT_EQ(details["Tray Icon"],
              "No tray host is running, so the menu cannot be opened: add a tray (status "
              "notifier) area to your panel, or use the vigilix command");
  }
}

TEST_F(AppEndToEndTest, TheTraysMenuIsTheStatusMenuAndItsRowsKeepAwake) {
  TrayWatcher watcher;
  ASSERT_TRUE(runMainLoopUntil([&] { return !watcher.registered.empty(); }))
      << readFile(home_ / "app.log");
  TrayHost host(watcher.registered.front());
  // The rows a host shows at the top level; the submenus' rows depend on the
  // machine's running programs.
  const auto topLevel = [&] {
    std::vector<std::string> rows;
    for (const std::string& line : host.menu()) {
      if (line.starts_with("  ") && line[2] != ' ')
        rows.push_back(line.substr(line.find(' ', 2) + 1));
    }
    return rows;
  };
  std::vector<std::string> expected{
      "label=Keep Awake toggle-state=0",
      "enabled=false label=Your computer can sleep",
      "type=separator",
      "label=Keep Awake For",
      "label=Keep Awake Until",
      "label=Allow Display to Sleep toggle-state=1",
  };
  // Closed-lid mode comes with the direct build; a program run from its build folder has not
  // shipped the guard.
  if (kDirectBuild) {
    expected.insert(expected.end(),
                    {"enabled=false label=Keep Awake With Lid Closed toggle-state=0",
                     "enabled=false label=Needs vigilix-sleepguard and vigilix-installer "
                     "in " VIGILIX_INSTALL_PREFIX "/libexec/vigilix"});
  }
  expected.insert(expected.end(), {
                                      "type=separator",
                                      "enabled=false label=Automatic",
                                      "label=Enable Automatic Keep-Awake toggle-state=0",
                                      "enabled=false label=No triggers match right now",
                                      "enabled=false label=Pause for 1 Hour",
                                      "label=Edit Triggers…",
                                      "type=separator",
                                      "label=Settings…",
                                      "label=About Vigilix",
                                      "label=Quit Vigilix",
                                  });
  EXPECT_EQ(topLevel(), expected);

  struct Row {
    const char* name;
    std::vector<std::string> path;
    const char* header;
    const char* toolTip;  // "*" stands for any text
    bool extendable;
    const char* savedTotal;
  };
  const Row rows[] = {
      {"the header row starts keep-awake",
       {"Keep Awake"},
       "label=Keep Awake toggle-state=1",
       "Vigilix — Until you turn it off / ",
       false,
       nullptr},
      {"the header row stops it",
       {"Keep Awake"},
       "label=Keep Awake toggle-state=0",
       "Vigilix — Your computer can sleep / ",
       false,
       nullptr},
      {"a duration starts a timed session",
       {"Keep Awake For", "5 minutes"},
       "label=Keep Awake toggle-state=1",
       "Vigilix — Until * / 0:05",
       true,
       R"("total":300)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(host.click(row.path), "");
    std::vector<std::string> shown;
    EXPECT_TRUE(runMainLoopUntil([&] {
      shown = topLevel();
      return !shown.empty() && shown.front() == row.header;
    })) << (shown.empty() ? "(no menu)" : shown.front());
    EXPECT_EQ(std::ranges::count(shown, "label=Add 15 Minutes"), row.extendable ? 1 : 0);
    const std::string tip = host.toolTip();
    const std::string_view expected = row.toolTip;
    const std::size_t star = std::min(expected.find('*'), expected.size());
    EXPECT_TRUE(tip.starts_with(expected.substr(0, star)) &&
                tip.ends_with(expected.substr(std::min(star + 1, expected.size()))))
        << tip;
    if (row.savedTotal) {
      EXPECT_NE(savedState().value_or("").find(row.savedTotal), std::string::npos);
    }
  }

  // The program may end before it answers the click.
  host.click({"Quit Vigilix"});
  EXPECT_EQ(app_->wait(), 0) << readFile(home_ / "app.log");
}

// The reasons of the "block" locks the application asked logind for, oldest first.
std::vector<std::string> askedBlockLocks() {
  auto bus = platform::BusConnection::open(platform::BusKind::System);
  if (!bus) return {"(no system bus)"};
  auto reply = bus->call({"org.freedesktop.login1", "/org/freedesktop/login1",
                          "run.tarvo.vigilix.MockLogind", "InhibitCalls"});
  if (!reply) return {reply.error().description()};
  std::vector<std::string> reasons;
  sd_bus_message_enter_container(reply->get(), 'a', "(ssss)");
  const char *what, *who, *why, *mode;
  while (sd_bus_message_read(reply->get(), "(ssss)", &what, &who, &why, &mode) > 0) {
    if (std::string_view(mode) == "block" && std::string_view(who) == "Vigilix") {
      reasons.emplace_back(why);
    }
  }
  return reasons;
}

// A lock cannot be renamed, but a reason that stays the same keeps its lock: synchronisations,
// menu openings and an agent's renewed hold ask logind once for each reason.
// In a session's last minute the tooltip tells the time left to the second, as the status does:
// several seconds in a row, each read from both alike.
TEST_F(AppEndToEndTest, InTheLastMinuteTheTooltipAgreesWithTheStatusToTheSecond) {
  TrayWatcher watcher;
  ASSERT_TRUE(runMainLoopUntil([&] { return !watcher.registered.empty(); }))
      << readFile(home_ / "app.log");
  TrayHost host(watcher.registered.front());
  TestChildProcess start(
      {"/usr/bin/gdbus", "call", "--session", "--dest", "run.tarvo.vigilix", "--object-path",
       "/run/tarvo/vigilix/Actions", "--method", "run.tarvo.vigilix.Actions.KeepAwake", "61.0"},
      home_ / "start.log");
  ASSERT_EQ(start.wait(), 0) << readFile(home_ / "start.log");
  const auto statusReason = [&] {
    std::filesystem::remove(home_ / "status.log");
    TestChildProcess status({VIGILIX_CLI_PROGRAM, "status"}, home_ / "status.log");
    status.wait();
    std::string shown = readFile(home_ / "status.log");
    const std::string prefix = "Keeping awake: ";
    if (!shown.starts_with(prefix) || !shown.ends_with("\n")) return std::string();
    return shown.substr(prefix.size(), shown.size() - prefix.size() - 1);
  };
  std::set<std::string> agreed;
  std::string tip;
  std::string shown;
  EXPECT_TRUE(runMainLoopUntil(
      [&] {
        // The tooltip's title, before the countdown under it.
        tip = host.toolTip();
        if (const std::size_t at = tip.rfind(" / "); at != std::string::npos) tip.resize(at);
        shown = statusReason();
        if (shown.contains(" sec") && tip == "Vigilix \u2014 " + shown) agreed.insert(shown);
        return agreed.size() >= 3;
      },
      std::chrono::seconds(50)))
      << tip << " / " << shown << " / " << agreed.size();
}

TEST_F(AppEndToEndTest, LogindIsAskedOnceForEachKeepAwakeReason) {
  TrayWatcher watcher;
  ASSERT_TRUE(runMainLoopUntil([&] { return !watcher.registered.empty(); }))
      << readFile(home_ / "app.log");
  TrayHost host(watcher.registered.front());
  ASSERT_EQ(host.click({"Keep Awake"}), "");
  ASSERT_TRUE(waitUntil([&] { return askedBlockLocks().size() == 1; }))
      << readFile(home_ / "app.log");
  const nlohmann::json epoch = ask(R"({"v":2,"nonce":"e3","verb":"epoch"})");
  ASSERT_TRUE(epoch.is_object());
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    // Each renewal of the hold and each opening of the menu synchronises the lock.
    const nlohmann::json hold = {{"v", 2},
                                 {"nonce", "h" + std::to_string(round)},
                                 {"verb", "hold"},
                                 {"id", "claude:locks"},
                                 {"ttl", 600},
                                 {"tool", "claude"},
                                 {"epoch", epoch["epoch"]},
                                 {"gen", epoch["gen"]}};
    ASSERT_EQ(ask(hold.dump())["status"], "ok") << readFile(home_ / "app.log");
    EXPECT_FALSE(host.menu().empty());
  }
  // The agent's hold keeps the person's reason: one reason, one lock.
  EXPECT_EQ(askedBlockLocks(), std::vector<std::string>{"Vigilix: Until you turn it off"})
      << readFile(home_ / "app.log");
}

// The doctor's lines by title, after a fresh check.
std::map<std::string, std::string> doctorDetails(const nlohmann::json& reply) {
  std::map<std::string, std::string> details;
  const auto lines = nlohmann::json::parse(reply.value("doctor", "null"), nullptr, false);
  if (!lines.is_array()) return details;
  for (const auto& line : lines) details[line["title"]] = line["detail"];
  return details;
}

void writeFile(const std::filesystem::path& path, const std::string& contents) {
  std::ofstream(path, std::ios::binary) << contents;
}

// A home that the former Flatpak version used.
class AppWithFormerFlatpakTest : public AppEndToEndTest {
 protected:
  void SetUp() override {
    const auto container = home_ / ".var/app/run.tarvo.vigilix";
    std::filesystem::create_directories(container / "config/vigilix");
    std::filesystem::create_directories(container / "data/vigilix/logs");
    writeFile(container / "config/vigilix/run.tarvo.vigilix.plist",
              R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>VGXFormerKey</key><string>kept</string></dict></plist>
)");
    writeFile(container / "data/vigilix/logs/old.log", "old\n");
    AppEndToEndTest::SetUp();
  }
};

TEST_F(AppWithFormerFlatpakTest, TheDirectBuildCarriesTheFormerSettingsOverBeforeItStarts) {
  if (!kDirectBuild) GTEST_SKIP() << "built without the direct features";
  const auto details = doctorDetails(ask(R"({"v":2,"nonce":"d1","verb":"doctor"})"));
  EXPECT_EQ(details.at("Migration"), "Settings moved from the previous version");
  // The composition filled the direct-build flag: no line says the closed-lid helper is missing,
  // and closed-lid mode, never turned on, is only said to be off.
  EXPECT_EQ(details.count("Closed-lid helper"), 0u);
  EXPECT_TRUE(details.at("Closed-lid mode").starts_with("off")) << details.at("Closed-lid mode");
  EXPECT_EQ(readFile(home_ / ".local/share/vigilix/logs/old.log"), "old\n");
  EXPECT_EQ(readFile(home_ / ".local/state/vigilix/migration-state.json"),
            R"({"logs/old.log":"copied"})");
  EXPECT_NE(readFile(home_ / ".local/state/vigilix/migration.log")
                .find("Files verified; preferences and migration marker saved"),
            std::string::npos);
  platform::LiveUserDefaults defaults(platform::kStandardDomain, false);
  EXPECT_EQ(defaults.stringValue("VGXFormerKey"), "kept");
  EXPECT_EQ(defaults.integerValue("VGXContainerMigrationVersion"), 1);
}

// The program's own options are answered by the program: never handed to a running instance
// as an address, and never a reason to start the application.
class AppArgumentsTest : public AppEndToEndFixture {};

TEST_F(AppArgumentsTest, VersionAndHelpPrintAndExit) {
  struct Row {
    const char* name;
    std::string argument;
    int exitCode;
    std::string printedStart;
  };
  const Row rows[] = {
      {"version", "--version", 0, "vigilix-app 1.0.0\n"},
      {"help", "--help", 0, "Usage: vigilix-app [<address>...]\n"},
      {"an unknown option", "--bogus", 2, "vigilix-app: unknown option \"--bogus\"\n"},
  };
  for (const bool running : {false, true}) {
    if (running) startApplication();
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (running ? ", while running" : ", not running"));
      std::filesystem::remove(home_ / "second.log");
      TestChildProcess second({VIGILIX_APP_PROGRAM, row.argument}, home_ / "second.log");
      EXPECT_EQ(second.wait(), row.exitCode);
      EXPECT_TRUE(readFile(home_ / "second.log").starts_with(row.printedStart))
          << readFile(home_ / "second.log");
      EXPECT_EQ(sessionBus_.hasOwner("run.tarvo.vigilix"), running);
      EXPECT_FALSE(readFile(home_ / "app.log").contains("Handling the address"))
          << readFile(home_ / "app.log");
    }
  }
}

// No logind on the system bus: nothing can be held.
class AppWithoutLogindTest : public AppEndToEndTest {
 protected:
  void SetUp() override {
    logind_.kill();
    writeUserSettings("<key>run.tarvo.vigilix.NotifyOnAwakeStateChange</key><true/>\n");
    AppEndToEndTest::SetUp();
  }
};

// A hold is refused as every start is, and leaves the tray and the health check idle.
TEST_F(AppWithoutLogindTest, AHoldThatNoLockCanBeHeldForIsRefusedAndLeavesNothing) {
  TrayWatcher watcher;
  ASSERT_TRUE(runMainLoopUntil([&] { return !watcher.registered.empty(); }))
      << readFile(home_ / "app.log");
  TrayHost host(watcher.registered.front());
  const nlohmann::json epoch = ask(R"({"v":2,"nonce":"e1","verb":"epoch"})");
  ASSERT_TRUE(epoch.is_object());
  const nlohmann::json hold = {
      {"v", 2},     {"nonce", "h1"},    {"verb", "hold"},          {"id", "claude:nologind"},
      {"ttl", 600}, {"tool", "claude"}, {"epoch", epoch["epoch"]}, {"gen", epoch["gen"]}};
  const nlohmann::json refused = ask(hold.dump());
  EXPECT_EQ(refused["status"], "error") << refused.dump();
  EXPECT_EQ(refused.value("message", ""),
            "Vigilix couldn't keep your computer awake: logind refused or dropped its lock; check "
            "that systemd-logind is running, then turn Keep Awake off and on")
      << refused.dump();
  const nlohmann::json doctor = ask(R"({"v":2,"nonce":"d1","verb":"doctor"})");
  ASSERT_TRUE(doctor.is_object()) << readFile(home_ / "app.log");
  EXPECT_EQ(doctorDetails(doctor)["Keep Awake"], "Off") << doctor.dump();
  EXPECT_EQ(doctorDetails(doctor)["Keep-Awake Requests"], "None") << doctor.dump();
  EXPECT_EQ(doctorDetails(doctor)["Tray Icon"], "Shown");
  EXPECT_EQ(host.toolTip(), "Vigilix \u2014 Your computer can sleep / ");
}

// Agent programs that never answer and odd things at a hooks file's path cost the application
// nothing: it answers at once from launch on, a program that hangs is ended with what it started,
// and the doctor says why a hooks file is refused.
class AppWithStuckAgentProgramsTest : public AppEndToEndTest {
 protected:
  void SetUp() override {
    const auto bin = home_ / ".local/bin";
    std::filesystem::create_directories(bin);
    for (const auto& tool : kAgentToolTable) {
      const std::string name(tool.executables.front());
      writeFile(bin / name, "#!/bin/sh\n/bin/sleep 600 &\necho $! >> '" +
                                (home_ / "children").string() + "'\nexec /bin/sleep 600\n");
      std::filesystem::permissions(bin / name, std::filesystem::perms::owner_all);
    }
    // Answers that cannot be stored must not be asked for again.
    std::filesystem::create_directories(home_ / ".cache/vigilix");
    std::filesystem::permissions(home_ / ".cache/vigilix", std::filesystem::perms::owner_read |
                                                               std::filesystem::perms::owner_exec);
    AppEndToEndTest::SetUp();
  }

  // Whether GetAwakeState is answered within a second, on one connection, as a shell's would be.
  // Each version ask may take 5 s, so a main thread waiting on one is seconds late; a busy
  // machine answers well within the second.
  bool answersAtOnce() {
    if (!bus_) {
      auto opened = platform::BusConnection::open(platform::BusKind::Session, 1'000'000);
      if (!opened) return false;
      bus_.emplace(std::move(*opened));
    }
    return bus_
        ->call({"run.tarvo.vigilix", "/run/tarvo/vigilix/Actions", "run.tarvo.vigilix.Actions",
                "GetAwakeState"})
        .has_value();
  }

  // The children the stand-in programs started that are still running.
  std::vector<std::string> runningChildren() const {
    std::vector<std::string> running;
    std::istringstream pids(readFile(home_ / "children"));
    for (std::string pid; pids >> pid;) {
      std::ifstream stat("/proc/" + pid + "/stat");
      std::string line;
      if (std::getline(stat, line) && line.find(") Z ") == std::string::npos) {
        running.push_back(pid);
      }
    }
    return running;
  }

  ScopedEnvironment cacheVariable_{"XDG_CACHE_HOME", (home_ / ".cache").string()};
  std::optional<platform::BusConnection> bus_;
};

TEST_F(AppWithStuckAgentProgramsTest, AnswersAtOnceAndLeavesNoChildBehind) {
  // With the Triggers settings open, whose AI Agents section shows the tools' versions.
  TrayWatcher watcher;
  ASSERT_TRUE(runMainLoopUntil([&] { return !watcher.registered.empty(); }))
      << readFile(home_ / "app.log");
  ASSERT_EQ(TrayHost(watcher.registered.front()).click({"Edit Triggers\u2026"}), "");
  int calls = 0;
  int late = 0;
  // Until every program has been asked and ended, however long that takes.
  const bool settled = waitUntil(
      [&] {
        ++calls;
        if (!answersAtOnce()) ++late;
        return readFile(home_ / "children").size() > 0 && runningChildren().empty();
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(settled) << readFile(home_ / "app.log");
  EXPECT_EQ(readFile(home_ / "app.log").find("No settings window"), std::string::npos)
      << readFile(home_ / "app.log");
  EXPECT_GT(calls, 1);
  EXPECT_EQ(late, 0) << calls << " calls";

  const std::filesystem::path hooks = home_ / ".claude/settings.json";
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::string refusal;
  } rows[] = {
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(hooks.c_str(), 0600), 0); },
       "\u201c" + hooks.string() + "\u201d is not a plain file, so Vigilix doesn't read it."},
      {"a link to an endless device", [&] { std::filesystem::create_symlink("/dev/zero", hooks); },
       "\u201c/dev/zero\u201d is not a plain file, so Vigilix doesn't read it."},
      {"300 MB",
       [&] {
         writeFile(hooks, "{}");
         std::filesystem::resize_file(hooks, 300ULL * 1024 * 1024);
       },
       "\u201c" + hooks.string() +
           "\u201d is over 16 MB, too large for a hooks file; Vigilix doesn't read it."},
  };
  int asked = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    app_.reset();
    std::filesystem::remove_all(hooks.parent_path());
    std::filesystem::create_directories(hooks.parent_path());
    row.arrange();
    const auto started = std::chrono::steady_clock::now();
    startApplication();
    EXPECT_TRUE(answersAtOnce());
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    nlohmann::json reply;
    for (int attempt = 0; attempt < 10 && !reply.is_object(); ++attempt) {
      reply = ask(R"({"v":2,"nonce":"odd)" + std::to_string(++asked) + R"(","verb":"doctor"})");
    }
    EXPECT_EQ(doctorDetails(reply)["Claude Code hooks"], row.refusal) << reply.dump();
  }
}

// Every road that starts keeping awake is refused with what the health check says, nothing of
// it stays to act once logind comes, and the state says nothing keeps the computer awake.
TEST_F(AppWithoutLogindTest, AStartFailsWithWhatTheHealthCheckSays) {
  const std::string why =
      "Vigilix couldn't keep your computer awake: logind refused or dropped its lock; check that "
      "systemd-logind is running, then turn Keep Awake off and on";
  DbusMock notices(sessionBus_, "notification_daemon", "org.freedesktop.Notifications");
  TrayWatcher watcher;
  ASSERT_TRUE(runMainLoopUntil([&] { return !watcher.registered.empty(); }))
      << readFile(home_ / "app.log");
  TrayHost host(watcher.registered.front());
  TestChildProcess sleeper({"/bin/sleep", "600"}, home_ / "sleeper.log");
  const auto gdbus = [](std::vector<std::string> call) {
    std::vector<std::string> argv{"/usr/bin/gdbus",
                                  "call",
                                  "--session",
                                  "--dest",
                                  "run.tarvo.vigilix",
                                  "--object-path",
                                  "/run/tarvo/vigilix/Actions",
                                  "--method",
                                  "run.tarvo.vigilix.Actions." + call.front()};
    argv.insert(argv.end(), call.begin() + 1, call.end());
    return argv;
  };
  const std::string failed = "Error: GDBus.Error:run.tarvo.vigilix.Error.Failed: " + why + "\n";
  struct Row {
    const char* name;
    std::vector<std::string> argv;  // empty: the tray's Keep Awake row is clicked
    std::string printed;            // empty: the road answers with a notice
  };
  const Row rows[] = {
      {"for a duration", gdbus({"KeepAwake", "1800.0"}), failed},
      {"without an end", gdbus({"KeepAwake", "0.0"}), failed},
      {"the default duration", gdbus({"KeepAwakeWithoutDuration"}), failed},
      {"vigilix-control on", {VIGILIX_CONTROL_PROGRAM, "on"}, "vigilix-control: " + why + "\n"},
      {"vigilix hold",
       {VIGILIX_CLI_PROGRAM, "hold", "--tool", "codex"},
       "Vigilix refused the request: " + why + "\n"},
      {"vigilix watch", {VIGILIX_CLI_PROGRAM, "watch", std::to_string(sleeper.pid())}, why + "\n"},
      {"an address", {VIGILIX_APP_PROGRAM, "vigilix:///activate?minutes=5"}, ""},
      {"the tray's Keep Awake row", {}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t noticesBefore = mockMethodCalls(kNoticeDaemon, "Notify").size();
    if (row.argv.empty()) {
      host.click({"Keep Awake"});
    } else {
      std::filesystem::remove(home_ / "road.log");
      TestChildProcess road(row.argv, home_ / "road.log");
      const int status = road.wait();
      if (!row.printed.empty()) {
        EXPECT_NE(status, 0);
        EXPECT_EQ(readFile(home_ / "road.log"), row.printed) << readFile(home_ / "app.log");
      }
    }
    if (row.printed.empty()) {
      EXPECT_TRUE(waitUntil([&] {
        const auto calls = mockMethodCalls(kNoticeDaemon, "Notify");
        return calls.size() > noticesBefore && calls.back().size() > 4 &&
               calls.back()[3] == "Keep-awake didn't start" && calls.back()[4] == why;
      })) << notices.log();
    }
  }
  TestChildProcess state(gdbus({"GetAwakeState"}), home_ / "state.log");
  EXPECT_EQ(state.wait(), 0);
  EXPECT_EQ(readFile(home_ / "state.log"), "(false, 'Your computer can sleep')\n");
  const auto menu = host.menu();
  EXPECT_NE(std::ranges::find_if(menu,
                                 [](const std::string& row) {
                                   return row.ends_with("label=Keep Awake toggle-state=0");
                                 }),
            menu.end());
  for (const auto& notice : mockMethodCalls(kNoticeDaemon, "Notify")) {
    EXPECT_FALSE(notice.size() > 3 && notice[3].starts_with("Preventing Sleep")) << notice[3];
  }

  // logind comes: a fresh check would take any lock still wanted; none is, and a start now holds.
  DbusMock logind(systemBus_, logindInhibitTemplate(), "org.freedesktop.login1");
  ASSERT_TRUE(ask(R"({"v":2,"nonce":"d-after","verb":"doctor"})").is_object());
  EXPECT_EQ(listedInhibitors().find("\"Vigilix: "), std::string::npos) << listedInhibitors();
  TestChildProcess start(gdbus({"KeepAwake", "600.0"}), home_ / "start.log");
  EXPECT_EQ(start.wait(), 0) << readFile(home_ / "start.log") << readFile(home_ / "app.log");
  EXPECT_TRUE(waitUntil([&] {
    return listedInhibitors().find("\"Vigilix: ") != std::string::npos;
  })) << readFile(home_ / "app.log");
}

}  // namespace
}  // namespace vigilix::testing
