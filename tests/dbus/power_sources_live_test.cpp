// The power-supply files read again when a UPower mock on a private system bus tells of a change.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "dbus/dbus_mock.h"
#include "dbus/main_loop_waiting.h"
#include "dbus/mock_calls.h"
#include "platform/power/live_power_source.h"
#include "testing/fake_proc_tree.h"

namespace vigilix::testing {
namespace {

using platform::LivePowerSources;
using platform::RunLoopMode;

constexpr const char* kUPower = "org.freedesktop.UPower";
constexpr const char* kDisplayDevice = "/org/freedesktop/UPower/devices/DisplayDevice";

TEST(PowerSourcesLiveTest, EachChangeUPowerTellsOfIsSeenAtOnceWithoutWaitingForAPoll) {
  PrivateSystemBus bus;
  FakeProcTree tree;
  tree.setPowerSupply("AC", {{"type", "Mains"}, {"online", "1"}});
  tree.setPowerSupply("BAT0", {{"type", "Battery"}, {"status", "Full"}, {"capacity", "100"}});
  std::optional<DbusMock> upower(std::in_place, bus, "upower", kUPower);
  LivePowerSources sources(tree.root(), [] {
    auto connection = platform::AsyncBusConnection::open(platform::BusKind::System);
    return connection ? std::shared_ptr<platform::AsyncBusConnection>(std::move(*connection))
                      : nullptr;
  });
  int calls = 0;
  auto observer = sources.addChangeObserver(RunLoopMode::Default, [&calls] { ++calls; });
  ASSERT_NE(observer, nullptr);

  using Attributes = std::map<std::string, std::string>;
  struct Row {
    const char* name;
    const char* supply;
    Attributes attributes;
    std::function<void()> tell;  // what UPower does after the files changed
    const char* providing;
  };
  const auto property = [](const char* path, const char* interface, const char* name, bool value) {
    return [=] { setSystemBoolProperty(kUPower, path, interface, name, value); };
  };
  const Row rows[] = {
      {"the adapter unplugged: UPower's OnBattery",
       "AC",
       {{"online", "0"}},
       property("/org/freedesktop/UPower", kUPower, "OnBattery", true),
       platform::kPowerSourceBatteryPower},
      {"the charge fell: a device's PropertiesChanged",
       "BAT0",
       {{"status", "Discharging"}, {"capacity", "97"}},
       property(kDisplayDevice, "org.freedesktop.UPower.Device", "IsPresent", true),
       platform::kPowerSourceBatteryPower},
      {"the adapter plugged in as UPower restarts",
       "AC",
       {{"online", "1"}},
       [&] {
         upower->kill();
         upower.emplace(bus, "upower", kUPower);
       },
       platform::kPowerSourceACPower},
  };
  int expected = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    tree.setPowerSupply(row.supply, row.attributes);
    row.tell();
    ++expected;
    EXPECT_TRUE(runMainLoopUntil([&] { return calls >= expected; }));
    EXPECT_EQ(calls, expected) << "each change once";
    EXPECT_EQ(sources.providingPowerSourceType(), row.providing);
  }
}

}  // namespace
}  // namespace vigilix::testing
