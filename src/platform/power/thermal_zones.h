#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/power/thermal_state.h"

namespace vigilix::platform {

// Where a temperature sensor's heat levels begin, in millidegrees Celsius:
// `serious` from a passive or hot trip (hwmon: temp*_max), `critical` the
// point where the hardware powers off (a critical trip, hwmon: temp*_crit).
struct HeatLimits {
  std::optional<std::int64_t> serious;
  std::optional<std::int64_t> critical;
};

// What a sensor that gives no usable limit of one kind is held to, so that a
// hot machine reads serious long before the firmware's power-off.
inline constexpr std::int64_t kFixedSeriousLimit = 90'000;
inline constexpr std::int64_t kFixedCriticalLimit = 105'000;

// A temperature against its limits (missing ones take the fixed limits):
// critical from 5 °C below the critical point (the machine powers off at the
// point itself, so the level must show before it), serious from the serious
// limit, fair from 10 °C below the first of those two.
ThermalState heatLevel(std::int64_t temperature, HeatLimits limits);

// The hottest of the zones of <root>/sys/class/thermal (thermal_zone*/temp
// and trip_point_<n>_{type,temp}). Trips at 0 °C or below (unset) and active
// (fan) trips are no limits. Zones whose temperature cannot be read say
// nothing; no zones at all means nominal.
ThermalState thermalStateOfZones(const std::filesystem::path& root);

// The hottest sensor of <root>/sys/class/hwmon (hwmon*/temp<n>_input with
// temp<n>_max and temp<n>_crit, e.g. coretemp, k10temp, nvme), with the same
// rules.
ThermalState thermalStateOfHwmon(const std::filesystem::path& root);

// The machine's state: the hotter of its thermal zones and its hwmon sensors,
// read afresh at each call; any thread.
ThermalState thermalStateOfSensors(const std::filesystem::path& root);

// The same sensors, found once and kept open: each look reads the files it found with pread,
// so it lists no folder, opens no file and builds no path. They are found again when one of
// them is gone (a device removed: ENODEV) or when the folders that list them changed, looked at
// once a minute: even a stat of a sysfs folder costs a look's worth of cold kernel after each
// sleep. Uptime from Clock::current(). One thread at a time.
class ThermalSensors {
 public:
  explicit ThermalSensors(std::filesystem::path root);
  ~ThermalSensors();
  ThermalSensors(const ThermalSensors&) = delete;
  ThermalSensors& operator=(const ThermalSensors&) = delete;

  ThermalState read();

 private:
  struct Sensor;
  struct Listing;
  // None when a file it found is gone.
  std::optional<ThermalState> readFound() const;
  void find();
  Listing listing() const;

  std::filesystem::path root_;
  std::array<std::string, 2> folders_;  // that list them, looked at once a minute
  std::vector<Sensor> sensors_;
  std::unique_ptr<Listing> found_;  // the folders as they were when the sensors were found
  double foldersLookedAt_ = 0;      // uptime
};

}  // namespace vigilix::platform
