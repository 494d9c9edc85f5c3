#include "platform/power/thermal_zones.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/fs/unique_fd.h"
#include "platform/runloop/clock.h"
#include "platform/system/proc_values.h"

namespace vigilix::platform {

namespace {

constexpr std::int64_t kCriticalGuard = 5'000;  // millidegrees
constexpr std::int64_t kFairMargin = 10'000;

std::optional<std::int64_t> lower(std::optional<std::int64_t> a, std::optional<std::int64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

// A sensor's files as found: its temperature, and its limits of each kind.
struct SensorFiles {
  std::filesystem::path temperature;
  std::vector<std::filesystem::path> serious;
  std::vector<std::filesystem::path> critical;
  // A zone whose temperature cannot be read is nominal; an hwmon sensor says nothing.
  bool zone = false;
};

// The zones of <root>/sys/class/thermal: thermal_zone*/temp, with their passive, hot and
// critical trips (trip_point_<n>_type, whose value is in trip_point_<n>_temp).
std::vector<SensorFiles> zoneFiles(const std::filesystem::path& root) {
  std::vector<SensorFiles> found;
  const std::filesystem::path folder = root / "sys/class/thermal";
  for (const std::string& entry : listFolder(folder)) {
    if (!entry.starts_with("thermal_zone")) continue;
    const std::filesystem::path zone = folder / entry;
    SensorFiles files{.temperature = zone / "temp", .serious = {}, .critical = {}, .zone = true};
    for (const std::string& name : listFolder(zone)) {
      constexpr std::string_view kPrefix = "trip_point_";
      constexpr std::string_view kTypeSuffix = "_type";
      if (!name.starts_with(kPrefix) || !name.ends_with(kTypeSuffix)) continue;
      const std::string trip = name.substr(0, name.size() - kTypeSuffix.size());
      const std::string type = readTrimmedFile(zone / name).value_or("");
      if (type == "critical") files.critical.push_back(zone / (trip + "_temp"));
      if (type == "passive" || type == "hot") files.serious.push_back(zone / (trip + "_temp"));
    }
    found.push_back(std::move(files));
  }
  return found;
}

bool hasTemperatureInput(const std::filesystem::path& folder) {
  return std::ranges::any_of(listFolder(folder), [](const std::string& name) {
    return name.starts_with("temp") && name.ends_with("_input");
  });
}

// The sensors of <root>/sys/class/hwmon: hwmon*/temp<n>_input with temp<n>_max and
// temp<n>_crit; older drivers keep their files in the device's own folder.
std::vector<SensorFiles> hwmonFiles(const std::filesystem::path& root) {
  std::vector<SensorFiles> found;
  const std::filesystem::path folder = root / "sys/class/hwmon";
  for (const std::string& entry : listFolder(folder)) {
    if (!entry.starts_with("hwmon")) continue;
    std::filesystem::path device = folder / entry;
    if (!hasTemperatureInput(device)) device /= "device";
    for (const std::string& name : listFolder(device)) {
      constexpr std::string_view kPrefix = "temp";
      constexpr std::string_view kInputSuffix = "_input";
      if (!name.starts_with(kPrefix) || !name.ends_with(kInputSuffix)) continue;
      const std::string sensor = name.substr(0, name.size() - kInputSuffix.size());
      found.push_back({.temperature = device / name,
                       .serious = {device / (sensor + "_max")},
                       .critical = {device / (sensor + "_crit")}});
    }
  }
  return found;
}

// A limit's value; unset limits read 0 or below.
std::optional<std::int64_t> limitOf(std::optional<std::int64_t> value) {
  if (!value || *value <= 0) return std::nullopt;
  return value;
}

std::optional<std::int64_t> lowest(const std::vector<std::optional<std::int64_t>>& values) {
  std::optional<std::int64_t> low;
  for (const auto& value : values) low = lower(low, limitOf(value));
  return low;
}

// One sensor's state from what its files read (none: unreadable).
std::optional<ThermalState> stateOf(bool zone, std::optional<std::int64_t> temperature,
                                    HeatLimits limits) {
  if (!temperature) return zone ? std::optional(ThermalState::Nominal) : std::nullopt;
  return heatLevel(*temperature, limits);
}

ThermalState hottestOf(const std::vector<SensorFiles>& sensors) {
  ThermalState hottest = ThermalState::Nominal;
  const auto values = [](const std::vector<std::filesystem::path>& files) {
    std::vector<std::optional<std::int64_t>> read;
    for (const auto& file : files) read.push_back(readSignedFile(file));
    return read;
  };
  for (const SensorFiles& sensor : sensors) {
    const auto state = stateOf(sensor.zone, readSignedFile(sensor.temperature),
                               {lowest(values(sensor.serious)), lowest(values(sensor.critical))});
    hottest = std::max(hottest, state.value_or(ThermalState::Nominal));
  }
  return hottest;
}

// What pread gives of a small value file: its number, none when it holds none, and gone
// when the file went away under the descriptor.
struct HeldValue {
  std::optional<std::int64_t> value;
  bool gone = false;
};

HeldValue readHeld(int fd) {
  if (fd < 0) return {};
  char text[64];
  const ssize_t length = ::pread(fd, text, sizeof text, 0);
  if (length < 0) return {std::nullopt, errno == ENODEV || errno == ENOENT || errno == ESTALE};
  return {parseSigned(trimmedText(std::string_view(text, static_cast<std::size_t>(length))))};
}

// A file renamed over the one held (a test's sensor written whole) leaves the held one
// without a name; the kernel's own files are never replaced.
bool replaced(int fd) {
  struct stat facts {};
  return fd >= 0 && ::fstat(fd, &facts) == 0 && facts.st_nlink == 0;
}

UniqueFd openValue(const std::filesystem::path& file) {
  return UniqueFd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
}

}  // namespace

ThermalState heatLevel(std::int64_t temperature, HeatLimits limits) {
  const std::int64_t criticalFrom = limits.critical.value_or(kFixedCriticalLimit) - kCriticalGuard;
  const std::int64_t seriousFrom = limits.serious.value_or(kFixedSeriousLimit);
  if (temperature >= criticalFrom) return ThermalState::Critical;
  if (temperature >= seriousFrom) return ThermalState::Serious;
  if (temperature >= std::min(seriousFrom, criticalFrom) - kFairMargin) return ThermalState::Fair;
  return ThermalState::Nominal;
}

ThermalState thermalStateOfZones(const std::filesystem::path& root) {
  return hottestOf(zoneFiles(root));
}

ThermalState thermalStateOfHwmon(const std::filesystem::path& root) {
  return hottestOf(hwmonFiles(root));
}

ThermalState thermalStateOfSensors(const std::filesystem::path& root) {
  return std::max(thermalStateOfZones(root), thermalStateOfHwmon(root));
}

// How often the folders that list the sensors are looked at for one that came.
constexpr double kFolderLookSeconds = 60;

struct ThermalSensors::Sensor {
  UniqueFd temperature;
  std::vector<UniqueFd> serious;
  std::vector<UniqueFd> critical;
  bool zone = false;
};

// The folders that list the sensors, by their identity and last change.
struct ThermalSensors::Listing {
  std::array<std::optional<std::tuple<dev_t, ino_t, std::int64_t, std::int64_t>>, 2> folders;
  bool operator==(const Listing&) const = default;
};

ThermalSensors::ThermalSensors(std::filesystem::path root)
    : root_(std::move(root)),
      folders_{(root_ / "sys/class/thermal").string(), (root_ / "sys/class/hwmon").string()} {}
ThermalSensors::~ThermalSensors() = default;

ThermalSensors::Listing ThermalSensors::listing() const {
  Listing listing;
  for (std::size_t index = 0; index < listing.folders.size(); ++index) {
    struct stat facts {};
    if (::stat(folders_[index].c_str(), &facts) != 0) continue;
    listing.folders[index] = {facts.st_dev, facts.st_ino, facts.st_mtim.tv_sec,
                              facts.st_mtim.tv_nsec};
  }
  return listing;
}

void ThermalSensors::find() {
  found_ = std::make_unique<Listing>(listing());
  sensors_.clear();
  for (const auto& files : {zoneFiles(root_), hwmonFiles(root_)}) {
    for (const SensorFiles& file : files) {
      Sensor sensor{.temperature = openValue(file.temperature),
                    .serious = {},
                    .critical = {},
                    .zone = file.zone};
      for (const auto& limit : file.serious) sensor.serious.push_back(openValue(limit));
      for (const auto& limit : file.critical) sensor.critical.push_back(openValue(limit));
      sensors_.push_back(std::move(sensor));
    }
  }
}

std::optional<ThermalState> ThermalSensors::readFound() const {
  ThermalState hottest = ThermalState::Nominal;
  bool gone = false;
  const auto lowestHeld = [&gone](const std::vector<UniqueFd>& files) {
    std::optional<std::int64_t> low;
    for (const UniqueFd& file : files) {
      const HeldValue held = readHeld(file.get());
      gone |= held.gone;
      low = lower(low, limitOf(held.value));
    }
    return low;
  };
  for (const Sensor& sensor : sensors_) {
    const HeldValue temperature = readHeld(sensor.temperature.get());
    gone |= temperature.gone || replaced(sensor.temperature.get());
    const auto state = stateOf(sensor.zone, temperature.value,
                               {lowestHeld(sensor.serious), lowestHeld(sensor.critical)});
    hottest = std::max(hottest, state.value_or(ThermalState::Nominal));
  }
  if (gone) return std::nullopt;
  return hottest;
}

ThermalState ThermalSensors::read() {
  const double now = Clock::current().uptime();
  if (!found_ || now - foldersLookedAt_ >= kFolderLookSeconds || now < foldersLookedAt_) {
    foldersLookedAt_ = now;
    if (!found_ || *found_ != listing()) find();
  }
  if (auto state = readFound()) return *state;
  find();
  return readFound().value_or(ThermalState::Nominal);
}

}  // namespace vigilix::platform
