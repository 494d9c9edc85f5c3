#include "platform/power/live_power_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/base/test_settings.h"
#include "platform/buswire/match_rule.h"
#include "platform/dbus/bus_properties.h"
#include "platform/fs/file_system.h"
#include "platform/fs/unique_fd.h"
#include "platform/power/upower_names.h"
#include "platform/system/proc_values.h"

namespace vigilix::platform {

namespace {

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// The folder is listed again at least this often, as a folder of the kernel's may not tell
// of a supply that came by its modification time.
constexpr auto kListingLifetime = std::chrono::seconds(60);

bool isAdapterType(const std::string& type) { return type == "Mains" || type.starts_with("USB"); }

// A battery held below a charge limit reads "Not charging" while on mains.
bool isFedStatus(const std::string& status) {
  return status == "Charging" || status == "Full" || status == "Not charging";
}

// The whole of a small file from its start; none when it cannot be read.
std::optional<std::string> textOf(int fd) {
  char buffer[256];
  const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
  if (got < 0) return std::nullopt;
  return std::string(trimmedText(std::string_view(buffer, static_cast<std::size_t>(got))));
}

std::optional<std::string> textAt(int directory, const char* name) {
  UniqueFd fd(::openat(directory, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd.valid()) return std::nullopt;
  return textOf(fd.get());
}

}  // namespace

// One supply's folder as listed: its kind, read once, and the files read at each look, opened
// at their first read and kept.
struct LivePowerSources::Supply {
  UniqueFd folder;
  std::string type;
  bool deviceScope = false;
  std::map<std::string, UniqueFd, std::less<>> files;
  // Set when a kept file could not be read (its device went away).
  bool* lost = nullptr;

  std::optional<std::string> text(const char* name) {
    auto found = files.find(std::string_view(name));
    if (found == files.end()) {
      UniqueFd fd(::openat(folder.get(), name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
      if (!fd.valid()) return std::nullopt;  // looked for again next time
      found = files.emplace(name, std::move(fd)).first;
    }
    auto read = textOf(found->second.get());
    if (!read) *lost = true;
    return read;
  }
  std::optional<std::int64_t> number(const char* name) {
    const auto read = text(name);
    if (!read) return std::nullopt;
    return parseSigned(*read);
  }
  // Percent of a full charge from "now" and "full" counters of one kind.
  std::optional<std::int64_t> percentFrom(const char* now, const char* full) {
    const auto current = number(now);
    const auto maximum = number(full);
    if (!current || !maximum || *maximum <= 0 || *current < 0) return std::nullopt;
    const double percent =
        std::round(static_cast<double>(*current) * 100.0 / static_cast<double>(*maximum));
    // Counters in doubt (a charge beyond what a number holds) give no percent.
    if (!(percent < 9.2e18)) return std::nullopt;
    return static_cast<std::int64_t>(percent);
  }
  std::optional<std::int64_t> batteryPercent() {
    // Not clamped: a charge above 100 is a fault the readers must see.
    if (auto capacity = number("capacity"); capacity && *capacity >= 0) return capacity;
    if (auto percent = percentFrom("energy_now", "energy_full")) return percent;
    return percentFrom("charge_now", "charge_full");
  }
  BatteryWarningLevel warningLevel() {
    const auto level = text("capacity_level");
    if (level == "Critical") return BatteryWarningLevel::Final;
    if (level == "Low") return BatteryWarningLevel::Early;
    return BatteryWarningLevel::None;
  }
};

// The folder as last listed, and when.
struct LivePowerSources::Listing {
  std::mutex mutex;
  bool listed = false;
  bool lost = false;
  std::optional<std::tuple<dev_t, ino_t, std::int64_t, std::int64_t>> facts;
  std::chrono::steady_clock::time_point at;
  std::vector<Supply> supplies;
};

LivePowerSources::LivePowerSources(std::filesystem::path root, SystemBus systemBus)
    : folder_(std::move(root) / "sys/class/power_supply"),
      systemBus_(std::move(systemBus)),
      listing_(std::make_shared<Listing>()) {}

void LivePowerSources::list() const {
  Listing& listing = *listing_;
  const std::filesystem::path& folder = folder_;
  listing.supplies.clear();
  listing.lost = false;
  listing.at = std::chrono::steady_clock::now();
  listing.facts = folderFacts();
  auto names = FileSystem::list(folder);
  listing.listed = names.has_value();
  if (!names) return;
  const UniqueFd parent(::open(folder.c_str(), kDirectoryFlags));
  for (const std::string& name : *names) {
    Supply supply;
    supply.folder = UniqueFd(::openat(parent.get(), name.c_str(), kDirectoryFlags));
    if (!supply.folder.valid()) continue;
    supply.type = textAt(supply.folder.get(), "type").value_or("");
    supply.deviceScope = textAt(supply.folder.get(), "scope") == "Device";
    listing.supplies.push_back(std::move(supply));
  }
  for (Supply& supply : listing.supplies) supply.lost = &listing.lost;
}

std::optional<std::tuple<dev_t, ino_t, std::int64_t, std::int64_t>> LivePowerSources::folderFacts()
    const {
  struct stat facts {};
  if (::stat(folder_.c_str(), &facts) != 0) return std::nullopt;
  return std::tuple{facts.st_dev, facts.st_ino, static_cast<std::int64_t>(facts.st_mtim.tv_sec),
                    static_cast<std::int64_t>(facts.st_mtim.tv_nsec)};
}

LivePowerSources::Reading LivePowerSources::read() const {
  std::lock_guard lock(listing_->mutex);
  // A supply of unknown kind may be one whose files were still being made.
  const bool unknownKind = std::ranges::any_of(
      listing_->supplies, [](const Supply& supply) { return supply.type.empty(); });
  if (!listing_->listed || unknownKind ||
      std::chrono::steady_clock::now() - listing_->at >= kListingLifetime ||
      folderFacts() != listing_->facts) {
    list();
  }
  Reading reading = readListed();
  if (listing_->lost) {
    list();
    reading = readListed();
  }
  return reading;
}

LivePowerSources::Reading LivePowerSources::readListed() const {
  Reading reading;
  if (!listing_->listed) return reading;
  reading.listed = true;

  struct Battery {
    std::optional<std::int64_t> percent;
    std::string status;
  };
  std::vector<Battery> batteries;
  bool adapterListed = false;
  for (Supply& supply : listing_->supplies) {
    if (isAdapterType(supply.type)) {
      adapterListed = true;
      if (supply.number("online") == 1) reading.adapterOnline = true;
    } else if (supply.type == "Battery") {
      if (supply.deviceScope) continue;
      if (supply.number("present") == 0) continue;
      const auto percent = supply.batteryPercent();
      batteries.push_back(Battery{percent, supply.text("status").value_or("")});
      reading.warningLevel = std::max(reading.warningLevel, supply.warningLevel());
    }
  }

  // Some laptops list no adapter at all; their batteries then tell whether
  // the machine is fed.
  if (!adapterListed) {
    const auto fed = [](const Battery& b) { return isFedStatus(b.status); };
    const auto discharging = [](const Battery& b) { return b.status == "Discharging"; };
    reading.adapterOnline =
        std::ranges::any_of(batteries, fed) && std::ranges::none_of(batteries, discharging);
  }

  for (const Battery& battery : batteries) {
    reading.batteries.push_back(PowerSourceReading{
        .kind = PowerSourceReading::Kind::internalBattery,
        .onBattery = !reading.adapterOnline,
        .isCharging = battery.status == "Charging",
        .isCharged = battery.status == "Full",
        .currentCapacity = battery.percent,
        .maxCapacity = battery.percent ? std::optional<std::int64_t>(100) : std::nullopt});
  }
  return reading;
}

std::optional<std::vector<PowerSourceReading>> LivePowerSources::readPowerSources() const {
  Reading reading = read();
  if (!reading.listed) return std::nullopt;
  return std::move(reading.batteries);
}

std::optional<std::string> LivePowerSources::providingPowerSourceType() const {
  const Reading reading = read();
  if (reading.adapterOnline || reading.batteries.empty()) return std::string(kPowerSourceACPower);
  return std::string(kPowerSourceBatteryPower);
}

BatteryWarningLevel LivePowerSources::batteryWarningLevel() const {
  const Reading reading = read();
  // A battery that is being fed cannot run out, whatever its level says.
  return reading.adapterOnline ? BatteryWarningLevel::None : reading.warningLevel;
}

// One look serves every observer of this source, each told in its own run loop mode: a timer
// per observer woke the idle program once per observer.
struct LivePowerSources::Follow {
  struct Observer {
    RunLoopMode mode;
    std::shared_ptr<const std::function<void()>> handler;
  };
  Reading last;
  std::map<std::uint64_t, Observer> observers;
  std::uint64_t nextObserver = 0;
  std::shared_ptr<Timer> poll;  // while no UPower tells of changes
  std::shared_ptr<AsyncBusConnection> bus;
  std::vector<BusSlot> signals;
  BusSlot owner;
  BusSlot pending;

  void stop() {
    if (poll) poll->invalidate();
    poll.reset();
    signals.clear();
    owner = {};
    pending = {};
    bus.reset();
  }
};

namespace {

class FollowToken final : public ObserverToken {
 public:
  explicit FollowToken(std::function<void()> remove) : remove_(std::move(remove)) {}
  ~FollowToken() override { remove_(); }

 private:
  std::function<void()> remove_;
};

}  // namespace

LivePowerSources::LivePowerSources()
    : LivePowerSources(FileSystem::root(), []() -> std::shared_ptr<AsyncBusConnection> {
        auto bus = AsyncBusConnection::shared(BusKind::System);
        return bus ? std::move(*bus) : nullptr;
      }) {}

ObserverHandle LivePowerSources::addChangeObserver(RunLoopMode mode,
                                                   std::function<void()> handler) {
  if (!follow_ || follow_->observers.empty()) startFollowing();
  const std::uint64_t id = follow_->nextObserver++;
  follow_->observers.emplace(
      id,
      Follow::Observer{mode, std::make_shared<const std::function<void()>>(std::move(handler))});
  return std::make_unique<FollowToken>([weakFollow = std::weak_ptr<Follow>(follow_), id] {
    const auto follow = weakFollow.lock();
    if (!follow) return;
    follow->observers.erase(id);
    if (follow->observers.empty()) follow->stop();
  });
}

void LivePowerSources::startFollowing() {
  if (follow_) follow_->stop();
  follow_ = std::make_shared<Follow>();
  follow_->last = read();
  const std::weak_ptr<Follow> weakFollow = follow_;
  const auto look = [this, weakFollow] {
    const auto follow = weakFollow.lock();
    if (!follow) return;
    Reading now = read();
    if (now == follow->last) return;
    follow->last = std::move(now);
    for (const auto& [id, observer] : follow->observers) {
      RunLoop::main().perform([handler = observer.handler] { (*handler)(); }, observer.mode);
    }
  };
  // In the common modes, so the look goes on while a menu tracks.
  const auto poll = [look, weakFollow](bool on) {
    const auto follow = weakFollow.lock();
    if (!follow || (follow->poll != nullptr) == on) return;
    if (on) {
      follow->poll = RunLoop::main().scheduleTimer(
          testSeconds(TestSetting::powerPoll).value_or(kChangePollInterval), true,
          [look](Timer&) { look(); }, RunLoopMode::Common);
    } else {
      follow->poll->invalidate();
      follow->poll.reset();
    }
  };
  poll(true);
  follow_->bus = systemBus_ ? systemBus_() : nullptr;
  if (!follow_->bus) return;
  AsyncBusConnection& bus = *follow_->bus;
  const auto changed = [look](BusArgumentReader&) { look(); };
  // Any path: UPower's own object (OnBattery) and each device's.
  for (const char* interface : {upower::kManager, upower::kDevice}) {
    auto slot = bus.addMatch(signalMatchRule({.sender = {},
                                              .path = {},
                                              .interface = "org.freedesktop.DBus.Properties",
                                              .member = "PropertiesChanged",
                                              .arg0 = interface})
                                 .value_or(""),
                             changed);
    if (slot) follow_->signals.push_back(std::move(*slot));
  }
  // DeviceAdded and DeviceRemoved.
  auto devices = bus.addMatch(signalMatchRule({.sender = {},
                                               .path = upower::kPath,
                                               .interface = upower::kManager,
                                               .member = {},
                                               .arg0 = std::nullopt})
                                  .value_or(""),
                              changed);
  if (devices) follow_->signals.push_back(std::move(*devices));
  if (follow_->signals.size() != 3) return;
  // UPower present: its signals tell; gone (or not there): the files are polled.
  const auto ask = [weakFollow, look, poll] {
    const auto follow = weakFollow.lock();
    if (!follow || !follow->bus) return;
    auto call = follow->bus->callAsync(
        busDaemonMethod("GetNameOwner"),
        [](BusArgumentWriter& out) { out.string(upower::kService); },
        [look, poll](const BusReply& reply) {
          poll(!reply.has_value());
          look();
        });
    follow->pending = call ? std::move(*call) : BusSlot{};
  };
  auto owner = followNameOwner(bus, upower::kService, ask, [look, poll] {
    poll(true);
    look();
  });
  if (owner) follow_->owner = std::move(*owner);
}

}  // namespace vigilix::platform
