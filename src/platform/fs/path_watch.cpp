#include "platform/fs/path_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

#include "platform/base/logger.h"
#include "platform/base/test_settings.h"
#include "platform/fs/inotify_instance.h"

namespace vigilix::platform {

namespace {

constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                        IN_ONLYDIR;
// Above a missing folder only the next folder's arrival counts.
constexpr std::uint32_t kAncestorEvents =
    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Each folder or link on the way down, by its own events alone: renamed, removed, or replaced
// by a rename over it (which tells it its links changed). Its other entries wake nobody.
constexpr std::uint32_t kWayEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_ATTRIB | IN_DONT_FOLLOW;

// Where inotify cannot be had, followers look this often instead.
constexpr double kLookSeconds = 15;

// Whether the event names `entry`, told without measuring the name: the kernel pads it with
// NULs to `len`.
bool names(const inotify_event& event, const std::string& entry) {
  if (event.len == 0) return entry.empty();
  return entry.size() < event.len && event.name[entry.size()] == '\0' &&
         std::memcmp(event.name, entry.data(), entry.size()) == 0;
}

bool isFolder(const std::filesystem::path& path) {
  struct stat facts {};
  return ::stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

bool isLink(const std::filesystem::path& path) {
  struct stat facts {};
  return ::lstat(path.c_str(), &facts) == 0 && S_ISLNK(facts.st_mode);
}

}  // namespace

class PathWatch final : public ObserverToken, public InotifyFollower {
 public:
  // `followTheWay`: the folders above each followed one are watched too, which only a watch
  // asked on demand needs (one woken has its callers look at the files again).
  PathWatch(std::vector<WatchedFolder> folders, std::function<void()> changed,
            std::shared_ptr<InotifyInstance> instance, bool followTheWay)
      : changed_(std::move(changed)), instance_(std::move(instance)), followTheWay_(followTheWay) {
    for (WatchedFolder& folder : folders) {
      targets_.push_back({std::move(folder.folder).lexically_normal(),
                          {folder.names.begin(), folder.names.end()},
                          -1,
                          {},
                          false,
                          {}});
    }
  }
  ~PathWatch() override {
    const auto held = instance_->hold();
    instance_->leave(*this);
  }
  PathWatch(const PathWatch&) = delete;
  PathWatch& operator=(const PathWatch&) = delete;

  // `wakes`: `changed` runs on the loop of the instance.
  bool start(bool wakes) {
    const auto held = instance_->hold();
    instance_->join(*this, wakes);
    bool armed = true;
    for (Target& target : targets_) armed = arm(target) && armed;
    settleWatches();
    return armed;
  }

  // Each event is looked up by its watch among the routes: the folders followed may be watched
  // for other followers' entries too, and those must be passed over for next to nothing.
  void take(const inotify_event& event) override {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      for (Target& target : targets_) mark(target);
      return;
    }
    const auto [first, end] = std::ranges::equal_range(routes_, event.wd, {}, &Route::watch);
    for (auto route = first; route != end; ++route) {
      // A folder on the way reports its own events alone, with no name.
      if (route->way) {
        if (event.len != 0) continue;
        for (Target* target : route->targets) mark(*target, true);
        continue;
      }
      const std::string_view entry(event.name, ::strnlen(event.name, event.len));
      for (Target* target : route->targets) {
        if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0 ||
            (!target->next.empty() && names(event, target->next))) {
          mark(*target, true);
        } else if (target->next.empty() &&
                   (target->names.empty() || target->names.contains(entry))) {
          mark(*target);
        }
      }
    }
  }

  // A folder that appeared may already hold what was looked for.
  void settle() override {
    if (rearm_.empty()) return;
    for (Target* target : std::exchange(rearm_, {})) arm(*target);
    settleWatches();
  }

  std::function<void()> due() override {
    if (!std::exchange(pending_, false)) return {};
    return changed_;
  }

  bool takeChanges(std::size_t first, std::size_t count) {
    const auto held = instance_->hold();
    instance_->read();
    bool changed = false;
    for (std::size_t index = first; index < first + count && index < targets_.size(); ++index) {
      changed = std::exchange(targets_[index].changed, false) || changed;
    }
    return changed;
  }

 private:
  struct Target {
    std::filesystem::path folder;
    std::set<std::string, std::less<>> names;
    int watch = -1;
    std::string next;      // the missing folder below the one watched; empty: the folder itself
    bool changed = false;  // since it was last asked
    std::vector<int> way;  // each folder and link on the way down to it (followTheWay_)
  };
  // The targets an event of one watch may concern: those watching that folder, or those below
  // it (`way`). Sorted by watch; one route per watch and kind.
  struct Route {
    int watch;
    bool way;
    std::vector<Target*> targets;
  };

  void mark(Target& target, bool rearm = false) {
    target.changed = pending_ = true;
    if (rearm && std::ranges::find(rearm_, &target) == rearm_.end()) rearm_.push_back(&target);
  }

  // Drops the watches no target uses any more and routes the events of the others.
  void settleWatches() {
    std::vector<int> used;
    routes_.clear();
    const auto add = [&](int watch, bool way, Target& target) {
      used.push_back(watch);
      const auto found = std::ranges::find_if(
          routes_, [&](const Route& route) { return route.watch == watch && route.way == way; });
      if (found != routes_.end()) {
        found->targets.push_back(&target);
      } else {
        routes_.push_back({watch, way, {&target}});
      }
    };
    for (Target& target : targets_) {
      if (target.watch >= 0) add(target.watch, false, target);
      for (const int above : target.way) add(above, true, target);
    }
    std::ranges::stable_sort(routes_, {}, &Route::watch);
    instance_->keepOnly(*this, used);
  }

  // Watches the folder, else the nearest folder above it that exists, where only the next
  // folder's arrival counts.
  bool arm(Target& target) {
    std::filesystem::path at = target.folder;
    target.next.clear();
    while (!isFolder(at) && at.has_relative_path()) {
      target.next = at.filename().string();
      at = at.parent_path();
    }
    target.way.clear();
    target.watch =
        instance_->add(*this, at.c_str(), target.next.empty() ? kFolderEvents : kAncestorEvents);
    if (target.watch < 0) {
      Logger("files").error("Cannot follow {}: {}", at.string(), std::strerror(errno));
      return false;
    }
    for (; followTheWay_; at = at.parent_path()) {
      const int self = instance_->add(*this, at.c_str(), kWayEvents);
      if (self >= 0) target.way.push_back(self);
      // A link is followed as the link and as the folder it leads to.
      if (isLink(at)) {
        const int led = instance_->add(*this, at.c_str(), kWayEvents & ~IN_DONT_FOLLOW);
        if (led >= 0) target.way.push_back(led);
      }
      if (!at.has_relative_path()) break;
    }
    return true;
  }

  std::vector<Target> targets_;  // never resized: routes point into it
  std::vector<Route> routes_;
  std::vector<Target*> rearm_;
  bool pending_ = false;  // something changed that `changed_` has not run for
  std::function<void()> changed_;
  std::shared_ptr<InotifyInstance> instance_;
  bool followTheWay_;
};

namespace {

struct EntryFacts {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  off_t size = 0;
  std::int64_t modified = 0;  // ns
  std::int64_t changed = 0;   // ns
  bool operator==(const EntryFacts&) const = default;
};

EntryFacts factsOf(const std::filesystem::path& path) {
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) return {};
  const auto ns = [](const timespec& at) {
    return static_cast<std::int64_t>(at.tv_sec) * 1'000'000'000 + at.tv_nsec;
  };
  return {true,          facts.st_dev,      facts.st_ino,     facts.st_mode,
          facts.st_size, ns(facts.st_mtim), ns(facts.st_ctim)};
}

double uptime() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Where inotify cannot be had: the followed entries (a whole folder's every entry) are looked at
// on a timer, and a change runs `changed`.
class LookingWatch final : public ObserverToken {
 public:
  LookingWatch(std::vector<WatchedFolder> folders, std::function<void()> changed,
               DescriptorSources& sources)
      : changed_(std::move(changed)),
        period_(testSeconds(TestSetting::fileLook).value_or(kLookSeconds)),
        folders_(std::move(folders)) {
    seen_ = look();
    next_ = uptime() + period_;
    source_ = sources.add(
        [this] {
          return DescriptorInterest{-1, 0, next_};
        },
        [this](short) {
          next_ = uptime() + period_;
          auto now = look();
          if (now == seen_) return;
          seen_ = std::move(now);
          if (changed_) changed_();
        });
  }

 private:
  std::vector<std::pair<std::string, EntryFacts>> look() const {
    std::vector<std::pair<std::string, EntryFacts>> facts;
    for (const WatchedFolder& folder : folders_) {
      for (const std::string& name : folder.names) {
        facts.emplace_back(name, factsOf(folder.folder / name));
      }
      if (!folder.names.empty()) continue;
      facts.emplace_back(folder.folder.string(), factsOf(folder.folder));
      std::error_code error;
      std::vector<std::pair<std::string, EntryFacts>> entries;
      for (const auto& entry : std::filesystem::directory_iterator(folder.folder, error)) {
        entries.emplace_back(entry.path().filename().string(), factsOf(entry.path()));
      }
      std::ranges::sort(entries, {}, &std::pair<std::string, EntryFacts>::first);
      std::ranges::move(entries, std::back_inserter(facts));
    }
    return facts;
  }

  std::function<void()> changed_;
  double period_;
  std::vector<WatchedFolder> folders_;
  std::vector<std::pair<std::string, EntryFacts>> seen_;
  double next_ = 0;
  SourceHandle source_;  // last: it goes first
};

}  // namespace

std::optional<ObserverHandle> watchPaths(std::vector<WatchedFolder> folders,
                                         std::function<void()> changed,
                                         DescriptorSources& sources) {
  auto instance = InotifyInstance::of(&sources);
  if (!instance) {
    Logger("files").error("Cannot follow files: {}; looking at them every {} s instead",
                          std::strerror(errno),
                          testSeconds(TestSetting::fileLook).value_or(kLookSeconds));
    return std::make_unique<LookingWatch>(std::move(folders), std::move(changed), sources);
  }
  auto watch = std::make_unique<PathWatch>(std::move(folders), std::move(changed),
                                           std::move(instance), false);
  if (!watch->start(true)) return std::nullopt;
  return watch;
}

std::optional<ObserverHandle> watchPath(std::filesystem::path folder,
                                        std::optional<std::string> name,
                                        std::function<void()> changed, DescriptorSources& sources) {
  std::set<std::string> names;
  if (name) names.insert(std::move(*name));
  return watchPaths({{std::move(folder), std::move(names)}}, std::move(changed), sources);
}

std::optional<ObserverHandle> watchPath(std::filesystem::path folder,
                                        std::optional<std::string> name,
                                        std::function<void()> changed) {
  return watchPath(std::move(folder), std::move(name), std::move(changed),
                   DescriptorSources::main());
}

PathChanges::PathChanges(std::unique_ptr<PathWatch> watch) : watch_(std::move(watch)) {}
PathChanges::~PathChanges() = default;
PathChanges::PathChanges(PathChanges&&) noexcept = default;
PathChanges& PathChanges::operator=(PathChanges&&) noexcept = default;

std::optional<PathChanges> PathChanges::follow(std::vector<WatchedFolder> folders) {
  // Without inotify the caller looks every time, as it would without this.
  auto instance = InotifyInstance::of(nullptr);
  if (!instance) return std::nullopt;
  auto watch = std::make_unique<PathWatch>(std::move(folders), nullptr, std::move(instance), true);
  if (!watch->start(false)) return std::nullopt;
  return PathChanges(std::move(watch));
}

bool PathChanges::changed(std::size_t first, std::size_t count) {
  return watch_->takeChanges(first, count);
}

}  // namespace vigilix::platform
