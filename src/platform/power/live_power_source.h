#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "platform/dbus/async_bus_connection.h"
#include "platform/power/power_sources.h"

namespace vigilix::platform {

// The power sources as <root>/sys/class/power_supply lists them. The folder is
// listed again when its modification time says it changed, when a file kept
// open could not be read (a supply went away), while a supply's kind is
// unknown, and at least once a minute; between, each look reads the files kept
// open from their start, building no path.
//
// A supply of type "Mains" or "USB" whose "online" is 1 is the adapter. Each
// battery of the machine itself (not a device's, such as a mouse's, whose
// "scope" is "Device"; not one marked absent) gives one internal battery
// reading: its current capacity in percent (from "capacity", else from the
// energy or charge now and full) with a maximum of 100, whether the machine
// runs on battery, and whether it is charging or charged (from "status").
// The warning level is the lowest "capacity_level" of those batteries:
// "Critical" is Final, "Low" Early, anything else None.
// The providing source is "AC Power" when an adapter is online or when there
// is no battery at all, otherwise "Battery Power". When no adapter is listed
// at all, a battery "Charging", "Full" or "Not charging" (and none
// "Discharging") means "AC Power". A power-supply folder that cannot be
// listed gives no readings (the sources cannot be read), while the
// providing source stays "AC Power". Charges are not clamped: a battery
// reporting more than 100 % says so.
//
// These files give no change notice, but UPower, which reads them, tells of
// each change with PropertiesChanged (and DeviceAdded, DeviceRemoved) on the
// system bus: while observers exist and UPower runs, the files are read again
// at each of its signals. Without a system bus or UPower they are read again
// every kChangePollInterval seconds (or as often as a test of the built
// program asks) on one main run loop timer. Either way one
// look serves every observer, each called in its own mode when the reading
// differs. The sources must outlive their observers.
class LivePowerSources final : public PowerSources {
 public:
  static constexpr double kChangePollInterval = 30;
  // Where UPower may be followed; none (or an error) when there is no bus.
  using SystemBus = std::function<std::shared_ptr<AsyncBusConnection>()>;

  // The machine under the file-system root (FileSystem::root()), UPower on the system bus.
  LivePowerSources();
  // Without `systemBus`, changes are only polled.
  explicit LivePowerSources(std::filesystem::path root, SystemBus systemBus = {});

  std::optional<std::vector<PowerSourceReading>> readPowerSources() const override;
  std::optional<std::string> providingPowerSourceType() const override;
  BatteryWarningLevel batteryWarningLevel() const override;
  [[nodiscard]] ObserverHandle addChangeObserver(RunLoopMode mode,
                                                 std::function<void()> handler) override;

 private:
  struct Reading {
    bool listed = false;
    bool adapterOnline = false;
    std::vector<PowerSourceReading> batteries;
    BatteryWarningLevel warningLevel = BatteryWarningLevel::None;
    bool operator==(const Reading&) const = default;
  };
  struct Supply;
  struct Listing;
  Reading read() const;
  Reading readListed() const;
  void list() const;
  std::optional<std::tuple<dev_t, ino_t, std::int64_t, std::int64_t>> folderFacts() const;
  void startFollowing();
  struct Follow;

  std::filesystem::path folder_;  // <root>/sys/class/power_supply, looked at before each read
  SystemBus systemBus_;
  std::shared_ptr<Follow> follow_;  // main thread only
  // Any thread, one look at a time.
  std::shared_ptr<Listing> listing_;
};

}  // namespace vigilix::platform
