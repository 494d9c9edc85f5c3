// The built program on a machine whose sensors and power supplies are a folder
// of the test's making (VIGILIX_ROOT): heat stops keep-awake and the cool-down
// resumes it; a battery below its threshold stops it as soon as UPower tells
// of the unplugged adapter, well before a poll of the files would see it.
// The cool-down and the program's looks at the sensors are short ones of the
// test's setting; their real lengths are the hub scenarios' to show, in
// virtual time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "app/app_end_to_end_fixture.h"
#include "dbus/mock_calls.h"
#include "testing/fake_proc_tree.h"

namespace vigilix::testing {
namespace {

using namespace std::chrono_literals;

// At most one look every half second: each look starts programs.
std::function<bool()> lookingCalmly(std::function<bool()> condition) {
  return
      [condition = std::move(condition), last = std::chrono::steady_clock::time_point{}]() mutable {
        const auto now = std::chrono::steady_clock::now();
        if (now - last < 500ms) return false;
        last = now;
        return condition();
      };
}

class HeatEndToEndTest : public AppEndToEndFixture {
 protected:
  // Long enough to see the pause outlast the return to nominal on a busy machine.
  static constexpr auto kCoolDown = 3s;
  // How often the program looks at the sensors.
  static constexpr auto kPoll = 1s;

  HeatEndToEndTest() {
    // The machine's own processes, beside sensors of the test's making.
    std::filesystem::create_directory_symlink("/proc", tree_.pathFor("proc"));
    processor(45'000);
  }

  // The processor's temperature, written whole so that no reading sees half a file.
  void processor(std::int64_t temperature) {
    const std::filesystem::path sensor = tree_.pathFor("sys/class/hwmon/hwmon0/temp1_input");
    if (!std::filesystem::exists(sensor)) {
      tree_.setHwmon("hwmon0", "coretemp", {{temperature, 84'000, 100'000}});
      return;
    }
    std::ofstream(home_ / "temp.new") << temperature << "\n";
    std::filesystem::rename(home_ / "temp.new", sensor);
  }

  std::string status() {
    const std::filesystem::path log = home_ / "status.log";
    std::filesystem::remove(log);
    TestChildProcess run({VIGILIX_CLI_PROGRAM, "status"}, log);
    return run.wait() == 0 ? readFile(log) : std::string();
  }

  bool keptAwake() {
    return status().starts_with("Keeping awake") &&
           listedInhibitors().find("\"Vigilix: ") != std::string::npos;
  }
  bool stopped() {
    return status() == "Not keeping awake: Paused because your computer is hot\n" &&
           listedInhibitors().find("\"Vigilix: ") == std::string::npos;
  }

  // The battery as the sysfs folder shows it, unplugged.
  void battery(int percent) {
    tree_.setPowerSupply(
        "BAT0",
        {{"type", "Battery"}, {"capacity", std::to_string(percent)}, {"status", "Discharging"}});
    tree_.setPowerSupply("AC", {{"type", "Mains"}, {"online", "0"}});
  }

  // Starts the application with its wall clock stepped through a FIFO of the test's, and a
  // command run through the tool, which keeps the computer awake while it runs and again
  // after a safety stop lifts.
  void startSteppedAndKeepAwake() {
    stepWriter_.close();  // a FIFO an earlier run read
    stepWriter_.open(startApplicationWithSteppedClock());
    keepAwakeByACommand();
  }
  // A command run through the tool keeps the started application awake.
  void keepAwakeByACommand() {
    // The hub answers requests once it has started, just after the name is owned.
    ASSERT_TRUE(waitUntil(lookingCalmly([&] { return !status().empty(); })))
        << readFile(home_ / "app.log");
    build_.emplace(std::vector<std::string>{VIGILIX_CLI_PROGRAM, "run", "--", "sleep", "3600"},
                   home_ / "run.log");
    ASSERT_TRUE(waitUntil(lookingCalmly([&] { return keptAwake(); })))
        << readFile(home_ / "run.log") << readFile(home_ / "app.log");
  }

  FakeProcTree tree_;
  ScopedEnvironment root_{"VIGILIX_ROOT", tree_.root().string()};
  std::ofstream stepWriter_;
  std::optional<TestChildProcess> build_;
  ScopedEnvironment coolDown_{"VIGILIX_TEST_HEAT_COOL_DOWN", std::to_string(kCoolDown.count())};
  ScopedEnvironment poll_{"VIGILIX_TEST_THERMAL_POLL", std::to_string(kPoll.count())};
};

TEST_F(HeatEndToEndTest, ACriticallyHotProcessorStopsKeepAwakeAndTheCoolDownResumesIt) {
  constexpr auto kMargin = 20s;  // a busy machine, a sanitised build
  startApplication();
  keepAwakeByACommand();
  if (HasFatalFailure()) return;

  processor(99'000);
  EXPECT_TRUE(waitUntil(lookingCalmly([&] { return stopped(); }), kPoll + kMargin))
      << readFile(home_ / "app.log");

  processor(45'000);
  EXPECT_TRUE(
      waitUntil([&] { return readFile(home_ / "app.log").find("to nominal") != std::string::npos; },
                kPoll + kMargin))
      << readFile(home_ / "app.log");
  EXPECT_TRUE(stopped()) << "cooling down, still paused";
  EXPECT_TRUE(waitUntil(lookingCalmly([&] { return keptAwake(); }), kCoolDown + kMargin))
      << readFile(home_ / "app.log");
}

// A clock set back holds off no safety stop: each stops keep-awake within its own look's
// interval, as if the clock had stayed put.
TEST_F(HeatEndToEndTest, AClockSetBackAnHourDelaysNeitherTheHeatNorTheBatteryStop) {
  // How often the application looks at the battery: a timer the step must not put off.
  constexpr auto kBatteryPoll = 1s;
  ScopedEnvironment poll("VIGILIX_TEST_POWER_POLL", std::to_string(kBatteryPoll.count()));
  constexpr auto kLateness = 3s;
  struct Row {
    const char* name;
    std::function<void()> change;
    std::chrono::seconds within;
  };
  const Row rows[] = {
      {"the processor critically hot", [&] { processor(99'000); }, kPoll + kLateness},
      {"the battery below its floor", [&] { battery(40); }, kBatteryPoll + kLateness},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    build_.reset();
    app_.reset();
    std::filesystem::remove_all(home_ / ".config");
    std::filesystem::remove(home_ / "clock-steps");
    processor(45'000);
    battery(60);
    writeUserSettings(R"(<key>run.tarvo.vigilix.BatteryCapacityThresholdEnabled</key><true/>
<key>run.tarvo.vigilix.BatteryCapacityThreshold</key><integer>50</integer>
)");
    startSteppedAndKeepAwake();
    if (HasFatalFailure()) return;
    stepClock(stepWriter_, "-3600", "The clock was set back by 3600.0 s.");
    if (HasFatalFailure()) return;
    row.change();
    const auto changed = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil(lookingCalmly([&] {
      return status().starts_with("Not keeping awake: Paused because") &&
             listedInhibitors().find("\"Vigilix: ") == std::string::npos;
    }))) << readFile(home_ / "app.log");
    EXPECT_LE(std::chrono::steady_clock::now() - changed, row.within)
        << readFile(home_ / "app.log");
  }
}

// A clock set ahead cuts short nothing that counts elapsed time: the heat cool-down still
// lasts its length.
TEST_F(HeatEndToEndTest, AClockSetAheadAnHourLeavesTheHeatCoolDownItsLength) {
  constexpr auto kLongCoolDown = 8s;
  ScopedEnvironment coolDown("VIGILIX_TEST_HEAT_COOL_DOWN", std::to_string(kLongCoolDown.count()));
  startSteppedAndKeepAwake();
  if (HasFatalFailure()) return;
  processor(99'000);
  ASSERT_TRUE(waitUntil(lookingCalmly([&] { return stopped(); }))) << readFile(home_ / "app.log");
  processor(45'000);
  ASSERT_TRUE(waitUntil([&] {
    return readFile(home_ / "app.log").find("to nominal") != std::string::npos;
  })) << readFile(home_ / "app.log");
  const auto cooling = std::chrono::steady_clock::now();
  stepClock(stepWriter_, "+3600", "The clock was set ahead by 3600.0 s.");
  if (HasFatalFailure()) return;
  const bool pausedAfterTheStep = stopped();
  if (std::chrono::steady_clock::now() - cooling < kLongCoolDown) {
    EXPECT_TRUE(pausedAfterTheStep) << readFile(home_ / "app.log");
  }
  EXPECT_TRUE(waitUntil(lookingCalmly([&] { return keptAwake(); })))
      << status() << listedInhibitors() << readFile(home_ / "app.log");
  EXPECT_GE(std::chrono::steady_clock::now() - cooling, kLongCoolDown);
}

TEST_F(HeatEndToEndTest, TheBatteryThresholdActsOnEachAdapterChangeUPowerTellsOf) {
  constexpr auto kMargin = 20s;  // well under the 30 s poll used without UPower
  constexpr const char* kUPower = "org.freedesktop.UPower";
  tree_.setPowerSupply("AC", {{"type", "Mains"}, {"online", "1"}});
  tree_.setPowerSupply("BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "12"}});
  writeUserSettings("<key>run.tarvo.vigilix.BatteryCapacityThresholdEnabled</key><true/>\n");
  DbusMock upower(systemBus_, "upower", kUPower);
  startApplication();
  keepAwakeByACommand();
  if (HasFatalFailure()) return;

  struct Row {
    const char* name;
    const char* online;
    const char* status;
    bool onBattery;
    bool awake;
  };
  const Row rows[] = {
      {"unplugged at 12 %: below the threshold", "0", "Discharging", true, false},
      {"plugged in again", "1", "Charging", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    tree_.setPowerSupply("AC", {{"online", row.online}});
    tree_.setPowerSupply("BAT0", {{"status", row.status}});
    setSystemBoolProperty(kUPower, "/org/freedesktop/UPower", kUPower, "OnBattery", row.onBattery);
    EXPECT_TRUE(waitUntil(
        lookingCalmly([&] {
          return row.awake ? keptAwake()
                           : status().starts_with("Not keeping awake: Paused because") &&
                                 listedInhibitors().find("\"Vigilix: ") == std::string::npos;
        }),
        kMargin))
        << readFile(home_ / "app.log");
  }
}

}  // namespace
}  // namespace vigilix::testing
