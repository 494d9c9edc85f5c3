// The built application's actions as scripts call them, with `gdbus call` on the session bus,
// and its desktop actions as launchers run them.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "app/app_end_to_end_fixture.h"
#include "cli/cli_bus_transport.h"
#include "dbus/dbus_mock.h"
#include "dbus/mock_calls.h"
#include "platform/defaults/live_user_defaults.h"
#include "testing/fake_proc_tree.h"

namespace vigilix::testing {
namespace {

using namespace std::chrono_literals;

using Call = std::vector<std::string>;  // method, then its arguments as gdbus takes them

// The machine each row runs on.
enum class Machine { plain, managed, hot, lowPower };

constexpr const char* kKeeping = "('Keeping your computer awake until ";
constexpr const char* kAwake = "Keeping awake";
constexpr const char* kAsleep = "Not keeping awake: Your computer can sleep\n";
constexpr const char* kAsleepHot = "Not keeping awake: Paused because your computer is hot\n";
constexpr const char* kAsleepLowPower = "Not keeping awake: Paused because Low Power Mode is on\n";

// One action called with gdbus on a fresh application, after the calls `before`.
struct ActionRow {
  const char* name;
  Machine machine;
  std::vector<Call> before;
  Call call;
  bool succeeds;
  std::string answerStart;  // what gdbus printed begins so
  const char* statusStart;  // then `vigilix status` begins so
};

const std::string kDenied = "Error: GDBus.Error:run.tarvo.vigilix.Error.Denied: ";
const std::string kInvalid = "Error: GDBus.Error:org.freedesktop.DBus.Error.InvalidArgs: ";

class ActionsEndToEndTest : public AppEndToEndFixture {
 protected:
  ActionsEndToEndTest() {
    std::filesystem::create_directory_symlink("/proc", tree_.pathFor("proc"));
  }

  // What a program printed and whether it ended with status 0.
  std::pair<bool, std::string> run(const std::vector<std::string>& argv) {
    const std::filesystem::path log = home_ / "run.log";
    std::filesystem::remove(log);
    TestChildProcess child(argv, log);
    const bool ok = child.wait() == 0;
    return {ok, readFile(log)};
  }

  std::pair<bool, std::string> call(const std::string& interface, const std::string& path,
                                    const Call& call) {
    std::vector<std::string> argv{"/usr/bin/gdbus",
                                  "call",
                                  "--session",
                                  "--dest",
                                  "run.tarvo.vigilix",
                                  "--object-path",
                                  path,
                                  "--method",
                                  interface + "." + call.front()};
    argv.insert(argv.end(), call.begin() + 1, call.end());
    return run(argv);
  }
  std::pair<bool, std::string> action(const Call& method) {
    return call("run.tarvo.vigilix.Actions", "/run/tarvo/vigilix/Actions", method);
  }

  std::string status() { return run({VIGILIX_CLI_PROGRAM, "status"}).second; }

  // Each row's answer, and what `vigilix status` shows after it.
  void expectEach(const std::vector<ActionRow>& rows) {
    for (const ActionRow& row : rows) {
      SCOPED_TRACE(row.name);
      startOn(row.machine);
      for (const Call& before : row.before) ASSERT_TRUE(action(before).first);
      if (row.machine == Machine::hot) {
        // The hub learns of the heat at its next look at the sensors.
        ASSERT_TRUE(waitUntil([&] { return status() == kAsleepHot; }, 40s))
            << readFile(home_ / "app.log");
      }
      if (row.machine == Machine::lowPower) {
        // The profile is read from the daemon once the application runs, not before it serves.
        ASSERT_TRUE(waitUntil(
            [&] { return readFile(home_ / "app.log").contains("Low Power Mode on."); }, 40s))
            << readFile(home_ / "app.log");
      }
      const auto [succeeded, answer] = action(row.call);
      EXPECT_EQ(succeeded, row.succeeds) << answer;
      EXPECT_TRUE(answer.starts_with(row.answerStart)) << answer;
      const std::string shown = status();
      EXPECT_TRUE(shown.starts_with(row.statusStart)) << shown << readFile(home_ / "app.log");
    }
  }

  // A fresh application on `machine`, ready to serve, with the user's own settings entries when
  // given.
  void startOn(Machine machine, const std::string& userSettings = {}) {
    app_.reset();
    std::filesystem::remove_all(home_ / ".config");
    std::filesystem::remove_all(home_ / ".local");
    std::filesystem::remove_all(tree_.pathFor("etc"));
    std::filesystem::remove_all(tree_.pathFor("sys"));
    tree_.setHwmon("hwmon0", "coretemp",
                   {{machine == Machine::hot ? 99'000 : 45'000, 84'000, 100'000}});
    lowPowerDaemon_.reset();
    if (machine == Machine::lowPower) {
      writeUserSettings("<key>run.tarvo.vigilix.LowPowerModeMonitoringEnabled</key><true/>\n");
      lowPowerDaemon_.emplace(systemBus_, "power_profiles_daemon", kPowerProfiles);
      ASSERT_TRUE(
          run({"/usr/bin/busctl", "--system", "set-property", kPowerProfiles,
               "/net/hadess/PowerProfiles", kPowerProfiles, "ActiveProfile", "s", "power-saver"})
              .first);
    }
    if (machine == Machine::managed) {
      const std::filesystem::path managed = tree_.pathFor("etc/vigilix/managed");
      std::filesystem::create_directories(managed);
      std::ofstream(managed / "run.tarvo.vigilix.plist")
          << R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>run.tarvo.vigilix.TimeInterval</key><integer>600</integer>
<key>run.tarvo.vigilix.Triggers</key><string>{"isEnabled":false}</string>
</dict></plist>
)";
    }
    if (!userSettings.empty()) writeUserSettings(userSettings);
    startApplication();
    ASSERT_TRUE(waitUntil([&] { return !status().empty(); }, 30s)) << readFile(home_ / "app.log");
  }

  static constexpr const char* kPowerProfiles = "net.hadess.PowerProfiles";

  FakeProcTree tree_;
  ScopedEnvironment root_{"VIGILIX_ROOT", tree_.root().string()};
  std::optional<DbusMock> lowPowerDaemon_;
};

std::string inAnHour() { return std::to_string(std::time(nullptr) + 3600) + ".0"; }

constexpr MockObject kNotices{"org.freedesktop.Notifications", "/org/freedesktop/Notifications"};

TEST_F(ActionsEndToEndTest, EachStartAndStopAnswersAndActsOnTheRunningApplication) {
  expectEach({
      {"keep awake for the default duration",
       Machine::plain,
       {},
       {"KeepAwakeWithoutDuration"},
       true,
       "('Keeping your computer awake until you turn it off.',)\n",
       kAwake},
      {"keep awake for ten minutes",
       Machine::plain,
       {},
       {"KeepAwake", "600.0"},
       true,
       kKeeping,
       kAwake},
      {"keep awake until a past time",
       Machine::plain,
       {},
       {"KeepAwakeUntil", "1.0"},
       false,
       "Error: GDBus.Error:run.tarvo.vigilix.Error.PastTime: That time is in the past.\n",
       kAsleep},
      {"keep awake until an hour ahead",
       Machine::plain,
       {},
       {"KeepAwakeUntil", inAnHour()},
       true,
       kKeeping,
       kAwake},
      {"stop", Machine::plain, {{"KeepAwake", "600.0"}}, {"StopKeepingAwake"}, true, "('", kAsleep},
      {"add time with no timed session",
       Machine::plain,
       {{"KeepAwake", "0.0"}},
       {"AddTimeWithoutDuration"},
       true,
       "('Time can only be added while a timed keep-awake session is running.',)\n",
       kAwake},
      {"add time to a timed session",
       Machine::plain,
       {{"KeepAwake", "600.0"}},
       {"AddTime", "60.0"},
       true,
       kKeeping,
       kAwake},
  });
}

TEST_F(ActionsEndToEndTest, EachQuestionAndSwitchAnswersAndActsOnTheRunningApplication) {
  expectEach({
      {"is it kept awake: yes",
       Machine::plain,
       {{"KeepAwake", "0.0"}},
       {"GetAwakeState"},
       true,
       "(true, ",
       kAwake},
      {"is it kept awake: no",
       Machine::plain,
       {},
       {"GetAwakeState"},
       true,
       "(false, 'Your computer can sleep')\n",
       kAsleep},
      {"the control on", Machine::plain, {}, {"SetKeepAwakeControl", "true"}, true, "()\n", kAwake},
      {"the Focus filter keeps awake",
       Machine::plain,
       {},
       {"SetFocusFilter", "'keepAwake'"},
       true,
       "()\n",
       kAwake},
      {"the Focus filter with an unknown mode",
       Machine::plain,
       {},
       {"SetFocusFilter", "'on'"},
       false,
       kInvalid + "Unknown mode \"on\": use off, whileOnPower or keepAwake.\n",
       kAsleep},
      {"a download the hub refuses",
       Machine::plain,
       {},
       {"KeepAwakeUntilDownloadFinishes", "'/nowhere/file.part'"},
       true,
       "('This download couldn’t be watched.',)\n",
       kAsleep},
      {"an application that is not running",
       Machine::plain,
       {},
       {"KeepAwakeWhileAppRuns", "'org.example.Absent'"},
       false,
       kInvalid + "No running application has the identifier org.example.Absent.\n",
       kAsleep},
  });
}

TEST_F(ActionsEndToEndTest, AManagedOrHotMachineRefusesWhatItForbids) {
  expectEach({
      {"the control on, duration forced",
       Machine::managed,
       {},
       {"SetKeepAwakeControl", "true"},
       false,
       kDenied + "Managed by your organization.\n",
       kAsleep},
      {"the control off, duration forced",
       Machine::managed,
       {{"KeepAwake", "0.0"}},
       {"SetKeepAwakeControl", "false"},
       false,
       kDenied + "Managed by your organization.\n",
       kAwake},
      {"automatic keep-awake, forced",
       Machine::managed,
       {},
       {"SetAutomaticKeepAwake", "true"},
       false,
       kDenied + "Managed by your organization.\n",
       kAsleep},
      {"the control on while hot",
       Machine::hot,
       {},
       {"SetKeepAwakeControl", "true"},
       false,
       kDenied + "Paused because your computer is hot\n",
       kAsleepHot},
      {"half an hour while hot",
       Machine::hot,
       {},
       {"KeepAwake", "1800.0"},
       false,
       kDenied + "Paused because your computer is hot\n",
       kAsleepHot},
      {"until an hour ahead in Low Power Mode",
       Machine::lowPower,
       {},
       {"KeepAwakeUntil", inAnHour()},
       false,
       kDenied + "Paused because Low Power Mode is on\n",
       kAsleepLowPower},
      {"without an end in Low Power Mode",
       Machine::lowPower,
       {},
       {"KeepAwakeWithoutDuration"},
       false,
       kDenied + "Paused because Low Power Mode is on\n",
       kAsleepLowPower},
  });
}

// The sensors are followed closely only while keeping awake: a machine that got hot while idle
// is known to be hot only once a start reads them, on every road a start takes.
TEST_F(ActionsEndToEndTest, EveryRoadReadsTheSensorsBeforeItStarts) {
  struct Row {
    const char* name;
    std::function<std::pair<bool, std::string>()> take;
    std::optional<std::string> answer;  // what the road printed, when it answers
    std::string logged;                 // the application's log shows this; empty: nothing
  };
  const std::string hot = "Paused because your computer is hot";
  const std::filesystem::path download = home_ / "Downloads/big.iso.part";
  std::filesystem::create_directories(download.parent_path());
  std::ofstream(download) << std::string(4096, 'x');
  const Row rows[] = {
      {"KeepAwake",
       [&] {
         return action({"KeepAwake", "600.0"});
       },
       kDenied + hot + "\n", ""},
      {"KeepAwakeWithoutDuration", [&] { return action({"KeepAwakeWithoutDuration"}); },
       kDenied + hot + "\n", ""},
      {"KeepAwakeUntil",
       [&] {
         return action({"KeepAwakeUntil", inAnHour()});
       },
       kDenied + hot + "\n", ""},
      {"SetKeepAwakeControl",
       [&] {
         return action({"SetKeepAwakeControl", "true"});
       },
       kDenied + hot + "\n", ""},
      {"KeepAwakeUntilDownloadFinishes",
       [&] {
         return action({"KeepAwakeUntilDownloadFinishes", "'" + download.string() + "'"});
       },
       kDenied + hot + "\n", ""},
      {"the desktop action",
       [&] {
         return call("org.freedesktop.Application", "/run/tarvo/vigilix",
                     {"ActivateAction", "'keep-awake'", "@av []", "@a{sv} {}"});
       },
       std::nullopt, "The desktop action keep-awake was refused: " + hot},
      {"vigilix-control",
       [&] {
         return run({VIGILIX_CONTROL_PROGRAM, "on"});
       },
       "vigilix-control: " + hot + "\n", ""},
      {"an address",
       [&] {
         return run({VIGILIX_APP_PROGRAM, "vigilix:///activate"});
       },
       std::nullopt, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    startOn(Machine::plain);
    tree_.setHwmon("hwmon0", "coretemp", {{99'000, 84'000, 100'000}});
    const auto [succeeded, answer] = row.take();
    if (row.answer) {
      EXPECT_FALSE(succeeded);
      EXPECT_EQ(answer, *row.answer);
    }
    if (!row.logged.empty()) {
      EXPECT_TRUE(waitUntil([&] { return readFile(home_ / "app.log").contains(row.logged); }))
          << readFile(home_ / "app.log");
    }
    EXPECT_TRUE(waitUntil([&] { return status() == kAsleepHot; })) << status();
    EXPECT_FALSE(readFile(home_ / "app.log").contains("Keeping the computer awake."))
        << readFile(home_ / "app.log");
  }
}

// Every answer about an idle computer gives the header's one reason line.
TEST_F(ActionsEndToEndTest, EveryAnswerAboutAnIdleComputerGivesTheHeadersLine) {
  startOn(Machine::plain);
  auto transport = VGXCLIBusTransport::open();
  ASSERT_TRUE(transport) << transport.error().description();
  struct Row {
    const char* name;
    std::function<std::string()> ask;
    std::string answer;
  };
  const Row rows[] = {
      {"the text protocol's status reply",
       [&] {
         return (*transport)
             ->exchange(
                 "n1|status|0|", [](const std::string& reply) { return reply.starts_with("n1|"); },
                 30)
             .value_or("no reply");
       },
       "n1|status|0|Your computer can sleep"},
      {"vigilix status", [&] { return status(); }, "Not keeping awake: Your computer can sleep\n"},
      {"GetAwakeState", [&] { return action({"GetAwakeState"}).second; },
       "(false, 'Your computer can sleep')\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.ask(), row.answer);
  }
}

// The command-line tool under a block: what it took is kept, but it says that nothing keeps the
// computer awake now, and why, with its own exit status. On a cool machine it says what it keeps.
TEST_F(ActionsEndToEndTest, UnderABlockTheToolSaysNothingKeepsAwakeNow) {
  const std::string heldBack =
      "Vigilix took it, but nothing keeps the computer awake now: Paused because your computer "
      "is hot.\n";
  struct Row {
    const char* name;
    Machine machine;
    std::vector<std::string> arguments;  // "PID": a process that runs
    int exitCode;
    std::string printed;  // "PID" as above
  };
  const Row rows[] = {
      {"watch, cool",
       Machine::plain,
       {"watch", "PID"},
       0,
       "Keeping awake until process PID ends.\n"},
      {"hold, cool",
       Machine::plain,
       {"hold", "--tool", "codex"},
       0,
       "Holding codex:cli for 600 s.\n"},
      {"watch, hot", Machine::hot, {"watch", "PID"}, 4, heldBack},
      {"hold, hot", Machine::hot, {"hold", "--tool", "codex"}, 4, heldBack},
      {"run, hot: the command's status, and why",
       Machine::hot,
       {"run", "--", "/bin/sh", "-c", "exit 5"},
       5,
       heldBack},
      {"status as JSON, hot",
       Machine::hot,
       {"status", "--json"},
       0,
       R"({"isAwake":false,"reason":"Paused because your computer is hot","status":"ok"})"
       "\n"},
  };
  TestChildProcess sleeper({"/bin/sleep", "600"}, home_ / "sleeper.log");
  const auto withPid = [&](std::string text) {
    if (const std::size_t at = text.find("PID"); at != std::string::npos)
      text.replace(at, 3, std::to_string(sleeper.pid()));
    return text;
  };
  std::optional<Machine> running;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (running != row.machine) {
      startOn(row.machine);
      running = row.machine;
      if (row.machine == Machine::hot) {
        ASSERT_TRUE(waitUntil([&] { return status() == kAsleepHot; }, 40s));
      }
    }
    std::vector<std::string> argv{VIGILIX_CLI_PROGRAM};
    for (const std::string& argument : row.arguments) argv.push_back(withPid(argument));
    const std::filesystem::path log = home_ / "tool.log";
    std::filesystem::remove(log);
    TestChildProcess tool(argv, log);
    EXPECT_EQ(tool.wait(), row.exitCode);
    EXPECT_EQ(readFile(log), withPid(row.printed));
  }
}

// The launcher's way: org.freedesktop.Application.ActivateAction with the entry's action name.
TEST_F(ActionsEndToEndTest, DesktopActionsActOnTheRunningApplication) {
  struct Row {
    const char* name;
    std::vector<Call> before;
    std::string action;
    const char* statusStart;
    std::string logged;  // the application's log shows this, and the notice after the prefix
  };
  DbusMock notices(sessionBus_, "notification_daemon", kNotices.service);
  const Row rows[] = {
      {"keep awake",
       {},
       "keep-awake",
       kAwake,
       "The desktop action keep-awake: Keeping your computer awake until you turn it off."},
      {"stop",
       {{"KeepAwake", "0.0"}},
       "stop",
       kAsleep,
       "The desktop action stop: Your computer can sleep"},
      {"awake?",
       {{"KeepAwake", "0.0"}},
       "awake-state",
       kAwake,
       "The desktop action awake-state: Until you turn it off"},
      {"add time",
       {{"KeepAwake", "600.0"}},
       "add-time",
       kAwake,
       "The desktop action add-time: Keeping your computer awake until "},
      {"keep awake on", {}, "keep-awake-on", kAwake, "The desktop action keep-awake-on: "},
      {"keep awake off",
       {{"KeepAwake", "0.0"}},
       "keep-awake-off",
       kAsleep,
       "The desktop action keep-awake-off: "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    startOn(Machine::plain);
    for (const Call& before : row.before) ASSERT_TRUE(action(before).first);
    const std::size_t noticesBefore = mockMethodCalls(kNotices, "Notify").size();
    const auto [succeeded, answer] =
        call("org.freedesktop.Application", "/run/tarvo/vigilix",
             {"ActivateAction", "'" + row.action + "'", "@av []", "@a{sv} {}"});
    ASSERT_TRUE(succeeded) << answer;
    EXPECT_TRUE(waitUntil([&] {
      return readFile(home_ / "app.log").find(row.logged) != std::string::npos;
    })) << readFile(home_ / "app.log");
    const std::string shown = status();
    EXPECT_TRUE(shown.starts_with(row.statusStart)) << shown;
    // The launcher shows nothing: an answer comes as a notice.
    const std::string noticed = row.logged.substr(row.logged.find(": ") + 2);
    if (noticed.empty()) continue;
    EXPECT_TRUE(waitUntil([&] {
      const auto calls = mockMethodCalls(kNotices, "Notify");
      return calls.size() > noticesBefore && calls.back().size() > 4 &&
             calls.back()[3] == "Vigilix" && calls.back()[4].starts_with(noticed);
    })) << notices.log();
  }
  for (const auto& notice : mockMethodCalls(kNotices, "Notify")) {
    EXPECT_FALSE(notice.size() > 4 && notice[4].empty()) << "an empty notice";
  }
}

// The running applications are the live ones a desktop entry names, one per program, by name.
TEST_F(ActionsEndToEndTest, RunningAppsListsEachLaunchedApplicationOnceSortedByName) {
  ScopedEnvironment dataHome("XDG_DATA_HOME", "/data");
  const std::filesystem::path entries = tree_.pathFor("data/applications");
  std::filesystem::create_directories(entries);
  std::filesystem::create_directories(home_ / "bin");
  std::vector<std::unique_ptr<TestChildProcess>> running;
  // The later name starts first: the list's order is the names', not the start's.
  for (const auto& [program, name, copies] :
       {std::tuple{"vigilix-zeta", "Sleeper", 2}, std::tuple{"vigilix-alpha", "alpha", 1}}) {
    std::filesystem::copy_file("/bin/sleep", home_ / "bin" / program);
    std::ofstream(entries / (std::string(program) + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << program << " 600\n";
    for (int copy = 0; copy < copies; ++copy) {
      running.push_back(std::make_unique<TestChildProcess>(
          std::vector<std::string>{(home_ / "bin" / program).string(), "600"},
          home_ / "sleeper.log"));
    }
  }
  // A background process: no desktop entry names it.
  running.push_back(std::make_unique<TestChildProcess>(
      std::vector<std::string>{"/bin/sleep", "600"}, home_ / "sleeper.log"));
  startOn(Machine::plain);

  const auto [listed, apps] = action({"RunningApps"});
  ASSERT_TRUE(listed) << apps;
  const std::regex expected(R"(\(\[\('vigilix-alpha', \d+, 'alpha', 'vigilix-alpha'\), )"
                            R"(\('vigilix-zeta', \d+, 'Sleeper', 'vigilix-zeta'\)\],\)\n)");
  EXPECT_TRUE(std::regex_match(apps, expected)) << apps;

  ASSERT_TRUE(action({"KeepAwakeWhileAppRuns", "'vigilix-zeta'"}).first);
  const std::string shown = status();
  EXPECT_TRUE(shown.starts_with(kAwake)) << shown;
}

// Firefox's way of downloading: written as "x.part", renamed to "x" once complete.
TEST_F(ActionsEndToEndTest, ADownloadRenamedFromItsPartialNameFinishesWithANotice) {
  DbusMock notices(sessionBus_, "notification_daemon", kNotices.service);
  const std::filesystem::path partial = home_ / "Downloads/big.iso.part";
  std::filesystem::create_directories(partial.parent_path());
  std::ofstream(partial) << std::string(4096, 'x');
  // The person asked to be told when keeping awake stops.
  startOn(Machine::plain, "<key>run.tarvo.vigilix.NotifyOnAwakeStateChange</key><true/>\n");
  ASSERT_TRUE(action({"KeepAwakeUntilDownloadFinishes", "'" + partial.string() + "'"}).first);
  ASSERT_TRUE(status().starts_with(kAwake)) << status();

  std::filesystem::rename(partial, home_ / "Downloads/big.iso");
  EXPECT_TRUE(waitUntil(
      [&] {
        for (const auto& notice : mockMethodCalls(kNotices, "Notify")) {
          for (const auto& field : notice) {
            if (field.find("“big.iso” finished downloading") != std::string::npos) return true;
          }
        }
        return false;
      },
      30s))
      << notices.log() << readFile(home_ / "app.log");
  EXPECT_TRUE(status().starts_with(kAsleep)) << status();
}

// A program that python3 runs is that program: a rule on it keeps the computer awake, and the
// running applications list it by its desktop entry's name.
TEST_F(ActionsEndToEndTest, AProgramItsInterpreterRunsIsTheApplication) {
  ScopedEnvironment dataHome("XDG_DATA_HOME", "/data");
  const std::filesystem::path entries = tree_.pathFor("data/applications");
  std::filesystem::create_directories(entries);
  std::ofstream(entries / "org.example.VigilixMeld.desktop")
      << "[Desktop Entry]\nName=Meld\nComment=Compare and merge your files\n"
         "Exec=vigilix-meld %F\nIcon=org.gnome.Meld\nTerminal=false\nType=Application\n"
         "Categories=GTK;Development;\nStartupNotify=true\n";
  const std::filesystem::path script = home_ / "bin/vigilix-meld";
  std::filesystem::create_directories(script.parent_path());
  std::ofstream(script) << "#!/usr/bin/python3\nimport time\ntime.sleep(600)\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  const TestChildProcess meld({script.string()}, home_ / "meld.log");
  startOn(Machine::plain, R"(<key>run.tarvo.vigilix.Triggers</key>
<string>{"isEnabled":true,"appBundleIdentifiers":["vigilix-meld"]}</string>
)");

  EXPECT_TRUE(waitUntil([&] { return status().starts_with(kAwake); }, 40s))
      << status() << readFile(home_ / "app.log");
  EXPECT_NE(status().find("Meld is running"), std::string::npos) << status();
  const auto [listed, apps] = action({"RunningApps"});
  ASSERT_TRUE(listed) << apps;
  EXPECT_TRUE(std::regex_match(
      apps, std::regex(R"(\(\[\('vigilix-meld', \d+, 'Meld', 'vigilix-meld'\)\],\)\n)")))
      << apps;
}

// A setting another program writes acts within seconds, however it writes the file, and the
// application's own write that follows (the state it saves, which the other program left out)
// keeps it.
TEST_F(ActionsEndToEndTest, ASettingAnotherProgramWritesActsAtOnceAndStays) {
  startOn(Machine::hot);
  const std::filesystem::path folder = home_ / ".config/vigilix";
  const std::filesystem::path file = folder / "run.tarvo.vigilix.plist";
  struct Row {
    const char* name;
    std::function<void(const std::string&)> write;
    bool stopWhenHot;
  };
  const Row rows[] = {
      {"replaced by rename",
       [&](const std::string& text) {
         std::ofstream(folder / "written-elsewhere") << text;
         std::filesystem::rename(folder / "written-elsewhere", file);
       },
       false},
      {"written in place", [&](const std::string& text) { std::ofstream(file) << text; }, true},
      {"its folder removed and made again",
       [&](const std::string& text) {
         std::filesystem::rename(folder, home_ / "removed");
         std::filesystem::remove_all(home_ / "removed");
         std::filesystem::create_directories(folder);
         std::ofstream(file) << text;
       },
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.write(std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">") +
              "<dict><key>VGXStopWhenHot</key>" + (row.stopWhenHot ? "<true/>" : "<false/>") +
              "</dict></plist>\n");
    // Off, a start is taken on the hot computer; on, the session under way pauses.
    EXPECT_TRUE(waitUntil(
        [&] {
          if (row.stopWhenHot) return status() == kAsleepHot;
          return action({"KeepAwake", "0.0"}).first && status().starts_with(kAwake);
        },
        5s))
        << status() << readFile(home_ / "app.log");
    const auto stored = [] { return platform::LiveUserDefaults(platform::kStandardDomain, false); };
    EXPECT_TRUE(waitUntil([&] {
      return stored().dataValue("run.tarvo.vigilix.AwakeState").has_value();
    })) << readFile(file);
    EXPECT_EQ(stored().boolValue("VGXStopWhenHot"), row.stopWhenHot) << readFile(file);
  }
}

// Shells follow the shared control state through ControlsChanged.
TEST_F(ActionsEndToEndTest, AChangedControlStateIsAnnouncedToShells) {
  startOn(Machine::plain);
  TestChildProcess monitor({"/usr/bin/gdbus", "monitor", "--session", "--dest", "run.tarvo.vigilix",
                            "--object-path", "/run/tarvo/vigilix/Actions"},
                           home_ / "monitor.log");
  ASSERT_TRUE(waitUntil([&] {
    return readFile(home_ / "monitor.log").find("Monitoring") != std::string::npos;
  })) << readFile(home_ / "monitor.log");
  ASSERT_TRUE(action({"KeepAwake", "0.0"}).first);
  EXPECT_TRUE(waitUntil([&] {
    return readFile(home_ / "monitor.log")
               .find(
                   "run.tarvo.vigilix.Actions.ControlsChanged ('run.tarvo.vigilix.keep-awake',)") !=
           std::string::npos;
  })) << readFile(home_ / "monitor.log");
}

}  // namespace
// Where inotify cannot be had (here a user namespace of its own allows the application none),
// what the application follows is looked at instead: a managed file written, the time zone
// changed and a setting another program writes, while it runs, still act.
TEST_F(ActionsEndToEndTest, WithoutInotifyWhatIsFollowedIsLookedAt) {
  const std::filesystem::path withoutInotify = home_ / "without-inotify";
  std::ofstream(withoutInotify)
      << "#!/bin/sh\nexec /usr/bin/unshare --user --map-root-user /bin/sh -c "
         "'echo 0 >/proc/sys/user/max_inotify_instances && exec \"$0\"' " VIGILIX_APP_PROGRAM "\n";
  std::filesystem::permissions(withoutInotify, std::filesystem::perms::owner_all);
  const ScopedEnvironment look("VIGILIX_TEST_FILE_LOOK", "1");
  std::filesystem::create_directories(tree_.pathFor("etc"));
  // A hot computer where the person let sessions run on: stopping when hot is what changes.
  tree_.setHwmon("hwmon0", "coretemp", {{99'000, 84'000, 100'000}});
  writeUserSettings("<key>VGXStopWhenHot</key><false/>\n");
  startApplication(withoutInotify.string());
  ASSERT_TRUE(waitUntil([&] { return !status().empty(); }, 30s)) << readFile(home_ / "app.log");
  ASSERT_TRUE(readFile(home_ / "app.log").contains("Cannot follow files"))
      << readFile(home_ / "app.log");

  const struct {
    const char* name;
    std::function<void()> act;
    std::function<bool()> seen;
  } rows[] = {
      {"a managed file written",
       [&] {
         const std::filesystem::path managed = tree_.pathFor("etc/vigilix/managed");
         std::filesystem::create_directories(managed);
         std::ofstream(managed / "run.tarvo.vigilix.plist")
             << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
                "<key>run.tarvo.vigilix.TimeInterval</key><integer>600</integer>\n"
                "</dict></plist>\n";
       },
       [&] {
         return action({"SetKeepAwakeControl", "true"}).second ==
                kDenied + "Managed by your organization.\n";
       }},
      {"the time zone changed",
       [&] {
         std::filesystem::create_symlink("/usr/share/zoneinfo/Asia/Tokyo",
                                         tree_.pathFor("etc/localtime"));
       },
       [&] { return readFile(home_ / "app.log").contains("The time zone changed."); }},
      {"a setting another program writes",
       [&] {
         EXPECT_TRUE(action({"KeepAwake", "0.0"}).first && status().starts_with(kAwake))
             << status();
         const std::filesystem::path folder = home_ / ".config/vigilix";
         std::ofstream(folder / "written-elsewhere")
             << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                "<key>VGXStopWhenHot</key><true/></dict></plist>\n";
         std::filesystem::rename(folder / "written-elsewhere", folder / "run.tarvo.vigilix.plist");
       },
       [&] { return status() == kAsleepHot; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    row.act();
    EXPECT_TRUE(waitUntil(row.seen, 30s)) << readFile(home_ / "app.log");
  }
}

}  // namespace vigilix::testing
