#include "platform/power/live_power_source.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "testing/fake_proc_tree.h"
#include "testing/test_platform.h"

namespace vigilix::platform {
namespace {

using testing::FakeProcTree;

class LivePowerSourcesTest : public ::testing::Test {
 protected:
  void battery(const std::string& name, const std::string& status, const std::string& capacity) {
    tree.setPowerSupply(name, {{"type", "Battery"}, {"status", status}, {"capacity", capacity}});
  }
  std::vector<PowerSourceReading> readings() const {
    return LivePowerSources(tree.root())
        .readPowerSources()
        .value_or(std::vector<PowerSourceReading>{});
  }

  FakeProcTree tree;
};

using Supplies = std::map<std::string, std::map<std::string, std::string>>;

// Each row is one machine's power-supply folder: the providing type, and
// whether every battery reading says the machine runs on battery.
TEST(LivePowerSourcesRulesTest, TheAdapterOrElseTheBatteriesTellWhetherTheMachineIsFed) {
  const std::map<std::string, std::string> discharging{{"type", "Battery"},
                                                       {"status", "Discharging"}};
  const auto battery = [](const char* status) {
    return std::map<std::string, std::string>{{"type", "Battery"}, {"status", status}};
  };
  struct Row {
    const char* name;
    Supplies supplies;
    std::string providing;
    std::size_t batteries;
  };
  const Row rows[] = {
      {"an empty folder: on mains without battery", Supplies{}, "AC Power", 0},
      {"mains offline",
       Supplies{{"AC", {{"type", "Mains"}, {"online", "0"}}}, {"BAT0", discharging}},
       "Battery Power", 1},
      {"mains online",
       Supplies{{"AC", {{"type", "Mains"}, {"online", "1"}}}, {"BAT0", battery("Full")}},
       "AC Power", 1},
      {"USB-C online",
       Supplies{{"ucsi-source-psy-USBC000:001", {{"type", "USB"}, {"online", "1"}}},
                {"BAT0", battery("Charging")}},
       "AC Power", 1},
      {"a listed adapter offline outweighs the battery's word",
       Supplies{{"ADP1", {{"type", "Mains"}, {"online", "0"}}}, {"BAT0", battery("Charging")}},
       "Battery Power", 1},
      {"battery only, charging", Supplies{{"BAT0", battery("Charging")}}, "AC Power", 1},
      {"battery only, full", Supplies{{"BAT0", battery("Full")}}, "AC Power", 1},
      {"battery only, held at a charge limit", Supplies{{"BAT0", battery("Not charging")}},
       "AC Power", 1},
      {"battery only, discharging", Supplies{{"BAT0", discharging}}, "Battery Power", 1},
      {"battery only, unknown", Supplies{{"BAT0", battery("Unknown")}}, "Battery Power", 1},
      {"two batteries, one discharging",
       Supplies{{"BAT0", battery("Not charging")}, {"BAT1", discharging}}, "Battery Power", 2},
      {"a device's battery and an absent one are not the machine's",
       Supplies{{"hidpp_battery_0",
                 {{"type", "Battery"}, {"scope", "Device"}, {"status", "Discharging"}}},
                {"BAT1", {{"type", "Battery"}, {"present", "0"}, {"status", "Discharging"}}}},
       "AC Power", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeProcTree tree;
    std::filesystem::create_directories(tree.pathFor("sys/class/power_supply"));
    for (const auto& [name, attributes] : row.supplies) tree.setPowerSupply(name, attributes);
    const LivePowerSources sources(tree.root());
    EXPECT_EQ(sources.providingPowerSourceType(), row.providing);
    const auto listed = sources.readPowerSources();
    ASSERT_TRUE(listed.has_value()) << "an empty folder is no failure";
    ASSERT_EQ(listed->size(), row.batteries);
    for (const PowerSourceReading& reading : *listed) {
      EXPECT_EQ(reading.onBattery, row.providing == "Battery Power");
    }
  }
}

TEST_F(LivePowerSourcesTest, ALaptopOnBatteryDescribesItsBattery) {
  tree.setPowerSupply("AC", {{"type", "Mains"}, {"online", "0"}});
  battery("BAT0", "Discharging", "64");
  EXPECT_EQ(readings(), (std::vector<PowerSourceReading>{{
                            .kind = PowerSourceReading::Kind::internalBattery,
                            .onBattery = true,
                            .isCharging = false,
                            .isCharged = false,
                            .currentCapacity = 64,
                            .maxCapacity = 100,
                        }}));
}

TEST_F(LivePowerSourcesTest, CapacityComesFromEnergyOrChargeWhenNoPercentIsGiven) {
  tree.setPowerSupply("BAT0", {{"type", "Battery"},
                               {"status", "Full"},
                               {"energy_now", "45000000"},
                               {"energy_full", "60000000"}});
  tree.setPowerSupply("BAT1", {{"type", "Battery"},
                               {"status", "Not charging"},
                               {"charge_now", "2999"},
                               {"charge_full", "3000"}});
  tree.setPowerSupply("BAT2", {{"type", "Battery"}, {"status", "Unknown"}, {"charge_full", "0"}});
  const std::vector<PowerSourceReading> listed = readings();
  ASSERT_EQ(listed.size(), 3u);
  const PowerSourceReading& energy = listed[0];
  EXPECT_EQ(energy.currentCapacity, 75);
  EXPECT_TRUE(energy.isCharged);
  const PowerSourceReading& charge = listed[1];
  EXPECT_EQ(charge.currentCapacity, 100);
  EXPECT_FALSE(charge.isCharging);
  const PowerSourceReading& unknown = listed[2];
  EXPECT_EQ(unknown.currentCapacity, std::nullopt) << "no capacity rather than a made-up one";
  EXPECT_EQ(unknown.maxCapacity, std::nullopt);
}

// A folder that cannot be listed is no reading, not a machine without battery.
TEST(LivePowerSourcesRulesTest, SuppliesThatCannotBeListedGiveNoDescriptions) {
  struct Row {
    const char* name;
    const char* folderContents;  // none: no folder at all
  };
  const Row rows[] = {
      {"no power-supply folder", nullptr},
      {"a file where the folder should be", "not a folder\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeProcTree tree;
    if (row.folderContents) tree.writeFile("sys/class/power_supply", row.folderContents);
    const LivePowerSources sources(tree.root());
    EXPECT_EQ(sources.readPowerSources(), std::nullopt);
    EXPECT_EQ(sources.providingPowerSourceType(), "AC Power");
  }
}

// Each row is one battery's files and the charge it reports, which is never
// clamped: a charge above 100 is the readers' to judge.
TEST(LivePowerSourcesRulesTest, ChargesAreReportedAsTheBatteryGivesThem) {
  using Attributes = std::map<std::string, std::string>;
  struct Row {
    const char* name;
    Attributes battery;
    std::optional<std::int64_t> charge;
  };
  const Row rows[] = {
      {"capacity", Attributes{{"capacity", "64"}}, 64},
      {"capacity above 100", Attributes{{"capacity", "103"}}, 103},
      {"energy above full", Attributes{{"energy_now", "61000000"}, {"energy_full", "60000000"}},
       102},
      {"charge above full", Attributes{{"charge_now", "3300"}, {"charge_full", "3000"}}, 110},
      {"a negative capacity falls back to energy",
       Attributes{{"capacity", "-1"}, {"energy_now", "30"}, {"energy_full", "60"}}, 50},
      {"counters beyond any percent",
       Attributes{{"energy_now", "9223372036854775807"}, {"energy_full", "1"}}, std::nullopt},
      {"a capacity as text", Attributes{{"capacity", "fifty"}}, std::nullopt},
      {"a fractional capacity", Attributes{{"capacity", "35.5"}}, std::nullopt},
      {"an empty capacity file", Attributes{{"capacity", ""}}, std::nullopt},
      {"a capacity beyond any integer", Attributes{{"capacity", "99999999999999999999"}},
       std::nullopt},
      {"a capacity as text falls back to charge",
       Attributes{{"capacity", "n/a"}, {"charge_now", "1500"}, {"charge_full", "3000"}}, 50},
      {"no charge files at all", Attributes{}, std::nullopt},
      {"energy without its full count", Attributes{{"energy_now", "30"}}, std::nullopt},
      {"a full count as text", Attributes{{"energy_now", "30"}, {"energy_full", "lots"}},
       std::nullopt},
      {"a full count of zero", Attributes{{"charge_now", "30"}, {"charge_full", "0"}},
       std::nullopt},
      {"a negative count", Attributes{{"energy_now", "-5"}, {"energy_full", "60"}}, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeProcTree tree;
    Attributes battery = row.battery;
    battery["type"] = "Battery";
    tree.setPowerSupply("BAT0", battery);
    const auto listed = LivePowerSources(tree.root()).readPowerSources();
    ASSERT_TRUE(listed && listed->size() == 1);
    EXPECT_EQ(listed->front().currentCapacity, row.charge);
  }
}

TEST(LivePowerSourcesRulesTest, TheLowestBatteryOnItsOwnPowerGivesTheWarningLevel) {
  const auto battery = [](const char* status, const char* level) {
    return std::map<std::string, std::string>{
        {"type", "Battery"}, {"status", status}, {"capacity_level", level}};
  };
  struct Row {
    const char* name;
    Supplies supplies;
    BatteryWarningLevel level;
  };
  const Row rows[] = {
      {"no battery", Supplies{}, BatteryWarningLevel::None},
      {"normal", Supplies{{"BAT0", battery("Discharging", "Normal")}}, BatteryWarningLevel::None},
      {"low", Supplies{{"BAT0", battery("Discharging", "Low")}}, BatteryWarningLevel::Early},
      {"the lowest of two",
       Supplies{{"BAT0", battery("Discharging", "Low")},
                {"BAT1", battery("Discharging", "Critical")}},
       BatteryWarningLevel::Final},
      {"critical but charging", Supplies{{"BAT0", battery("Charging", "Critical")}},
       BatteryWarningLevel::None},
      {"a device's battery does not count",
       Supplies{{"hidpp_battery_0",
                 {{"type", "Battery"}, {"scope", "Device"}, {"capacity_level", "Critical"}}}},
       BatteryWarningLevel::None},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeProcTree tree;
    for (const auto& [name, attributes] : row.supplies) tree.setPowerSupply(name, attributes);
    EXPECT_EQ(LivePowerSources(tree.root()).batteryWarningLevel(), row.level);
  }
}

// One source looked at again and again, as the guard's sampler does, sees each
// change to the folder at its next look: files it keeps open, and supplies that
// come, go, or are still being made when it lists them.
TEST(LivePowerSourcesChangeTest, EachLookSeesTheFolderAsItIsNow) {
  using Change = std::function<void(const FakeProcTree&, const LivePowerSources&)>;
  struct Row {
    const char* name;
    Change change;
    std::string providing;
    std::optional<std::int64_t> charge;  // of the one battery; none: no battery
  };
  const Row rows[] = {
      {"nothing", [](const FakeProcTree&, const LivePowerSources&) {}, "AC Power", 80},
      {"the charge and the adapter change in place",
       [](const FakeProcTree& t, const LivePowerSources&) {
         t.setPowerSupply("BAT0", {{"capacity", "79"}});
         t.setPowerSupply("AC", {{"online", "0"}});
       },
       "Battery Power", 79},
      {"the adapter goes away",
       [](const FakeProcTree& t, const LivePowerSources&) {
         t.remove("sys/class/power_supply/AC");
       },
       "Battery Power", 80},
      {"the battery goes away",
       [](const FakeProcTree& t, const LivePowerSources&) {
         t.remove("sys/class/power_supply/BAT0");
       },
       "AC Power", std::nullopt},
      {"a battery comes whose files come after its folder",
       [](const FakeProcTree& t, const LivePowerSources& sources) {
         t.remove("sys/class/power_supply/BAT0");
         std::filesystem::create_directories(t.pathFor("sys/class/power_supply/BAT1"));
         ASSERT_TRUE(sources.readPowerSources().has_value());  // listed before its files came
         t.setPowerSupply("BAT1", {{"type", "Battery"}, {"status", "Discharging"}});
         t.setPowerSupply("BAT1", {{"capacity", "30"}});
       },
       "AC Power", 30},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeProcTree tree;
    tree.setPowerSupply("AC", {{"type", "Mains"}, {"online", "1"}});
    tree.setPowerSupply("BAT0",
                        {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "80"}});
    const LivePowerSources sources(tree.root());
    ASSERT_EQ(sources.readPowerSources()->size(), 1u);
    row.change(tree, sources);
    EXPECT_EQ(sources.providingPowerSourceType(), row.providing);
    const auto listed = sources.readPowerSources();
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), row.charge ? 1u : 0u);
    if (row.charge) {
      EXPECT_EQ(listed->front().currentCapacity, row.charge);
    }
  }
}

TEST(LivePowerSourcesChangeTest, AnObserverHearsOfAChangedReadingOnceAtItsNextLook) {
  using Attributes = std::map<std::string, std::string>;
  const Attributes before{{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "80"}};
  struct Row {
    const char* name;
    Attributes after;
    int calls;
  };
  const Row rows[] = {
      {"nothing changed", before, 0},
      {"capacity", {{"capacity", "79"}}, 1},
      {"status", {{"status", "Charging"}}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::TestPlatform platform;
    FakeProcTree tree;
    tree.setPowerSupply("BAT0", before);
    LivePowerSources sources(tree.root());
    const std::size_t idle = platform.scheduler().pendingCount();
    int calls = 0;
    int commonCalls = 0;
    auto observer = sources.addChangeObserver(RunLoopMode::Default, [&calls] { ++calls; });
    auto common = sources.addChangeObserver(RunLoopMode::Common, [&] { ++commonCalls; });
    ASSERT_NE(observer, nullptr);
    EXPECT_EQ(platform.scheduler().pendingCount(), idle + 1) << "one look serves both";
    tree.setPowerSupply("BAT0", row.after);
    platform.advance(LivePowerSources::kChangePollInterval - 1);
    EXPECT_EQ(calls, 0);
    // While a menu tracks, only the observer of the common modes hears at once.
    platform.beginTracking();
    platform.advance(LivePowerSources::kChangePollInterval);
    EXPECT_EQ(commonCalls, row.calls);
    EXPECT_EQ(calls, 0);
    platform.endTracking();
    platform.runUntilIdle();
    EXPECT_EQ(calls, row.calls);
    platform.advance(LivePowerSources::kChangePollInterval * 3);
    EXPECT_EQ(calls, row.calls) << "each change once";

    observer.reset();
    common.reset();
    EXPECT_EQ(platform.scheduler().pendingCount(), idle) << "no look without an observer";
    tree.setPowerSupply("BAT0", {{"capacity", "50"}});
    platform.advance(LivePowerSources::kChangePollInterval * 2);
    EXPECT_EQ(calls, row.calls);
  }
}

}  // namespace
}  // namespace vigilix::platform
