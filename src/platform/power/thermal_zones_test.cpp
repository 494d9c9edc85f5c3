#include "platform/power/thermal_zones.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/power/live_thermal_monitor.h"
#include "platform/runloop/clock.h"
#include "testing/fake_proc_tree.h"
#include "testing/virtual_clock.h"

namespace vigilix::platform {
namespace {

using testing::FakeProcTree;
using Trip = FakeProcTree::Trip;
using Sensor = FakeProcTree::HwmonSensor;

struct Zone {
  std::int64_t temperature;  // millidegrees Celsius
  std::vector<Trip> trips;
};

struct Hwmon {
  std::string name;
  std::vector<Sensor> sensors;
};

// A laptop's ACPI zone: passive cooling from 95 °C, power-off at 105 °C.
const std::vector<Trip> kLaptop{{"active", 60'000}, {"passive", 95'000}, {"critical", 105'000}};

// Each row is one machine's thermal zones and hwmon sensors and the state they give.
TEST(ThermalZonesTest, TheHottestSensorAgainstItsLimitsGivesTheState) {
  using Zones = std::vector<Zone>;
  using Hwmons = std::vector<Hwmon>;
  using enum ThermalState;
  struct Row {
    const char* name;
    Zones zones;
    Hwmons hwmon;
    ThermalState expected;
  };
  const Row rows[] = {
      {"no sensors", Zones{}, Hwmons{}, Nominal},
      {"cool", Zones{{50'000, kLaptop}}, Hwmons{}, Nominal},
      {"just below the fair margin", Zones{{84'999, kLaptop}}, Hwmons{}, Nominal},
      {"within 10 °C of passive", Zones{{85'000, kLaptop}}, Hwmons{}, Fair},
      {"at the passive trip", Zones{{95'000, kLaptop}}, Hwmons{}, Serious},
      {"just below the critical guard", Zones{{99'999, kLaptop}}, Hwmons{}, Serious},
      {"5 °C below critical", Zones{{100'000, kLaptop}}, Hwmons{}, Critical},
      {"past critical", Zones{{110'000, kLaptop}}, Hwmons{}, Critical},
      {"a hot trip engages like a passive one",
       Zones{{90'000, {{"hot", 90'000}, {"critical", 120'000}}}}, Hwmons{}, Serious},
      {"the lowest of several passive trips counts",
       Zones{{80'000, {{"passive", 95'000}, {"passive", 80'000}}}}, Hwmons{}, Serious},
      {"only a critical trip: fair from 10 °C below the fixed serious limit",
       Zones{{80'000, {{"critical", 128'000}}}}, Hwmons{}, Fair},
      {"only a critical trip far above: serious at the fixed limit",
       Zones{{90'000, {{"critical", 128'000}}}}, Hwmons{}, Serious},
      {"only a critical trip below the fixed limit: critical 5 °C before it",
       Zones{{80'000, {{"critical", 85'000}}}}, Hwmons{}, Critical},
      {"a fan trip is no heat", Zones{{70'000, {{"active", 60'000}}}}, Hwmons{}, Nominal},
      {"unset trips at 0 °C say nothing", Zones{{50'000, {{"passive", 0}, {"critical", -273'200}}}},
       Hwmons{}, Nominal},
      {"no trips: fixed limits, cool", Zones{{79'999, {}}}, Hwmons{}, Nominal},
      {"no trips: fixed limits, serious", Zones{{90'000, {}}}, Hwmons{}, Serious},
      {"no trips: fixed limits, critical", Zones{{100'000, {}}}, Hwmons{}, Critical},
      {"unset trips: fixed limits", Zones{{95'000, {{"passive", 0}}}}, Hwmons{}, Serious},
      {"below freezing", Zones{{-5'000, kLaptop}}, Hwmons{}, Nominal},
      {"the hottest zone wins", Zones{{50'000, kLaptop}, {96'000, kLaptop}, {86'000, kLaptop}},
       Hwmons{}, Serious},
      {"coretemp at its high mark", Zones{}, Hwmons{{"coretemp", {{84'000, 84'000, 100'000}}}},
       Serious},
      {"coretemp near its critical mark", Zones{},
       Hwmons{{"coretemp", {{45'000, 84'000, 100'000}, {96'000, 84'000, 100'000}}}}, Critical},
      {"k10temp without limits: fixed limits", Zones{}, Hwmons{{"k10temp", {{91'000, {}, {}}}}},
       Serious},
      {"an nvme drive within 10 °C of its limit", Zones{},
       Hwmons{{"nvme", {{75'000, 84'850, 89'850}}}}, Fair},
      {"unset hwmon limits: fixed limits", Zones{}, Hwmons{{"acpitz", {{85'000, 0, 0}}}}, Fair},
      {"a cool zone but a hot CPU", Zones{{40'000, kLaptop}},
       Hwmons{{"coretemp", {{90'000, 84'000, 100'000}}}}, Serious},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeProcTree tree;
    for (std::size_t i = 0; i < row.zones.size(); ++i) {
      tree.setThermalZone(static_cast<int>(i), row.zones[i].temperature, row.zones[i].trips);
    }
    for (std::size_t i = 0; i < row.hwmon.size(); ++i) {
      tree.setHwmon("hwmon" + std::to_string(i), row.hwmon[i].name, row.hwmon[i].sensors);
    }
    EXPECT_EQ(thermalStateOfSensors(tree.root()), row.expected);
    EXPECT_EQ(LiveThermalMonitor(tree.root()).thermalState(), row.expected);
  }
}

TEST(ThermalZonesTest, UnreadableSensorsAndOtherEntriesSayNothing) {
  FakeProcTree tree;
  tree.setThermalZone(0, 99'000, kLaptop);
  tree.writeFile("sys/class/thermal/thermal_zone0/temp", "error\n");  // sensor asleep
  tree.writeFile("sys/class/thermal/thermal_zone1/trip_point_0_type", "critical\n");
  tree.writeFile("sys/class/thermal/thermal_zone1/trip_point_0_temp", "50000\n");  // no temp
  tree.writeFile("sys/class/thermal/cooling_device0/temp", "200000\n");
  tree.setThermalZone(2, 99'000, {{"passive", 95'000}, {"critical", 150'000}});
  tree.writeFile("sys/class/thermal/thermal_zone2/temp", "70000\n");
  tree.writeFile("sys/class/thermal/thermal_zone2/trip_point_0_temp", "n/a\n");
  tree.setHwmon("hwmon0", "amdgpu", {{99'000, 120'000, 130'000}});
  tree.writeFile("sys/class/hwmon/hwmon0/temp1_input", "\n");     // powered down
  tree.writeFile("sys/class/hwmon/hwmon0/temp2_max", "50000\n");  // a limit without input
  tree.writeFile("sys/class/hwmon/hwmon1/fan1_input", "200000\n");
  EXPECT_EQ(thermalStateOfSensors(tree.root()), ThermalState::Nominal);

  // An older driver keeps its files in the device's folder.
  tree.setHwmon("hwmon2/device", "it87", {{96'000, {}, {}}});
  EXPECT_EQ(thermalStateOfHwmon(tree.root()), ThermalState::Serious);
}

// Sensors found once are read again at each look; what changes under them is seen at the next,
// and a sensor that came once its folder is looked at again, a minute on.
TEST(ThermalZonesTest, SensorsKeptOpenSeeWhatChangesUnderThem) {
  struct Row {
    const char* name;
    void (*change)(const FakeProcTree&);
    ThermalState expected;
    std::int64_t zoneBefore = 50'000;
    bool seenAMinuteOn = false;
  };
  const Row rows[] = {
      {"the zone warms", [](const FakeProcTree& t) { t.setThermalZone(0, 96'000, kLaptop); },
       ThermalState::Serious},
      {"the zone cools", [](const FakeProcTree& t) { t.setThermalZone(0, 50'000, kLaptop); },
       ThermalState::Nominal, 104'000},
      {"its passive trip is lowered",
       [](const FakeProcTree& t) {
         t.writeFile("sys/class/thermal/thermal_zone0/trip_point_1_temp", "40000\n");
       },
       ThermalState::Serious},
      {"a hot zone appears beside it",
       [](const FakeProcTree& t) { t.setThermalZone(1, 104'000, kLaptop); }, ThermalState::Critical,
       50'000, true},
      {"a sensor written whole, renamed over the one read",
       [](const FakeProcTree& t) {
         t.writeFile("sys/class/hwmon/hwmon0/temp1_input.new", "92000\n");
         std::filesystem::rename(t.pathFor("sys/class/hwmon/hwmon0/temp1_input.new"),
                                 t.pathFor("sys/class/hwmon/hwmon0/temp1_input"));
       },
       ThermalState::Serious},
      {"the hot zone goes",
       [](const FakeProcTree& t) { t.remove("sys/class/thermal/thermal_zone0"); },
       ThermalState::Nominal, 104'000},
      {"a hot sensor's device replaces a cool one",
       [](const FakeProcTree& t) {
         t.remove("sys/class/hwmon/hwmon0");
         t.setHwmon("hwmon1", "nvme", {{96'000, 90'000, 110'000}});
       },
       ThermalState::Serious},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeProcTree tree;
    tree.setThermalZone(0, row.zoneBefore, kLaptop);
    tree.setHwmon("hwmon0", "coretemp", {{40'000, 90'000, 100'000}});
    // Dated an hour back, so that a change within the clock's tick still moves the date.
    for (const char* folder : {"sys/class/thermal", "sys/class/hwmon"}) {
      std::filesystem::last_write_time(
          tree.pathFor(folder),
          std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    testing::VirtualClock clock;
    Clock::setCurrent(&clock);
    ThermalSensors sensors(tree.root());
    const ThermalState before = sensors.read();
    ASSERT_EQ(before, thermalStateOfSensors(tree.root()));
    row.change(tree);
    if (row.seenAMinuteOn) {
      clock.advance(59);
      EXPECT_EQ(sensors.read(), before) << "its folder is not looked at before a minute";
      clock.advance(1);
    }
    EXPECT_EQ(sensors.read(), row.expected);
    EXPECT_EQ(sensors.read(), thermalStateOfSensors(tree.root())) << "as a fresh look";
    Clock::setCurrent(nullptr);
  }
}

}  // namespace
}  // namespace vigilix::platform
