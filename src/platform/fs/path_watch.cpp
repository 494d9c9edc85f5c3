#include "platform/fs/path_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "platform/base/logger.h"
#include "platform/fs/unique_fd.h"

namespace vigilix::platform {

namespace {

constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                        IN_ONLYDIR;
// Above a missing folder only the next folder's arrival counts.
constexpr std::uint32_t kAncestorEvents =
    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Above a folder that exists, the entry leading down to it made, removed or renamed: a folder
// or link on the way swapped for another.
constexpr std::uint32_t kWayEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR | IN_MASK_ADD;

// Whether the event names `entry`, told without measuring the name: the kernel pads it with
// NULs to `len`, and no entry of a folder above is measured for nothing.
bool names(const inotify_event& event, const std::string& entry) {
  if (event.len == 0) return entry.empty();
  return entry.size() < event.len && event.name[entry.size()] == '\0' &&
         std::memcmp(event.name, entry.data(), entry.size()) == 0;
}

bool isFolder(const std::filesystem::path& path) {
  struct stat facts {};
  return ::stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

}  // namespace

class PathWatch final : public ObserverToken {
 public:
  // `followTheWay`: the folders above each followed one are watched too, which only a watch
  // asked on demand can afford (an event there would wake the other kind for nothing).
  PathWatch(std::vector<WatchedFolder> folders, std::function<void()> changed, UniqueFd inotify,
            bool followTheWay)
      : changed_(std::move(changed)), inotify_(std::move(inotify)), followTheWay_(followTheWay) {
    for (WatchedFolder& folder : folders) {
      targets_.push_back({std::move(folder.folder).lexically_normal(),
                          {folder.names.begin(), folder.names.end()},
                          -1,
                          {},
                          false,
                          {}});
    }
  }

  bool arm() {
    bool armed = true;
    for (Target& target : targets_) armed = arm(target) && armed;
    route();
    return armed;
  }

  // Reads what the kernel queued; true when it concerns a followed entry, which is then marked.
  // Each event is looked up by its watch among the routes: a folder above sees every entry of
  // its own made and removed (all of /tmp's), and must pass those over for next to nothing.
  bool readEvents() {
    alignas(inotify_event) char buffer[4096];
    bool relevant = false;
    std::vector<Target*> rearm;
    for (;;) {
      const ssize_t length = ::read(inotify_.get(), buffer, sizeof buffer);
      if (length <= 0) break;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        // Events were lost: anything may have changed.
        if ((event->mask & IN_Q_OVERFLOW) != 0) {
          for (Target& target : targets_) target.changed = relevant = true;
          continue;
        }
        for (const Route& route : routesOf(event->wd)) {
          if (route.down) {
            if (!names(*event, *route.down)) continue;
            for (Target* target : route.targets) {
              rearm.push_back(target);
              target->changed = relevant = true;
            }
            continue;
          }
          const std::string_view entry(event->name, ::strnlen(event->name, event->len));
          for (Target* target : route.targets) {
            if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0 ||
                (!target->next.empty() && entry == target->next)) {
              rearm.push_back(target);
              target->changed = relevant = true;
            } else if (target->next.empty() &&
                       (target->names.empty() || target->names.contains(entry))) {
              target->changed = relevant = true;
            }
          }
        }
      }
    }
    // A folder that appeared may already hold what was looked for.
    for (Target* target : rearm) arm(*target);
    if (!rearm.empty()) route();
    return relevant;
  }

  void follow(DescriptorSources& sources) {
    source_ = sources.add(inotify_.get(), POLLIN, [this](short) {
      if (readEvents() && changed_) changed_();
    });
  }

  bool takeChanges(std::size_t first, std::size_t count) {
    readEvents();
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
    // Each folder above the one watched, with the entry that leads down (followTheWay_).
    std::vector<std::pair<int, std::string>> way;
  };
  // The targets an event of one watch may concern: those watching that folder (no `down`), or
  // those below it by the entry `down`. Sorted by watch; one route per watch and entry.
  struct Route {
    int watch;
    std::optional<std::string> down;
    std::vector<Target*> targets;
  };

  void route() {
    routes_.clear();
    const auto add = [this](int watch, const std::optional<std::string>& down, Target& target) {
      const auto found = std::ranges::find_if(
          routes_, [&](const Route& route) { return route.watch == watch && route.down == down; });
      if (found != routes_.end()) {
        found->targets.push_back(&target);
      } else {
        routes_.push_back({watch, down, {&target}});
      }
    };
    for (Target& target : targets_) {
      if (target.watch >= 0) add(target.watch, std::nullopt, target);
      for (const auto& [above, down] : target.way) add(above, down, target);
    }
    std::ranges::stable_sort(routes_, {}, &Route::watch);
    byWatch_.assign(routes_.empty() ? 0 : routes_.back().watch + 1, {0, 0});
    for (std::size_t index = 0; index < routes_.size(); ++index) {
      auto& [first, end] = byWatch_[routes_[index].watch];
      if (first == end) first = index;
      end = index + 1;
    }
  }
  std::span<const Route> routesOf(int watch) const {
    if (watch < 0 || static_cast<std::size_t>(watch) >= byWatch_.size()) return {};
    const auto [first, end] = byWatch_[watch];
    return std::span(routes_).subspan(first, end - first);
  }

  // Watches the folder, else the nearest folder above it that exists, where only the next
  // folder's arrival counts. inotify hands targets on one folder one watch, so masks are only
  // added to, and a watch goes when no target is left on it.
  bool arm(Target& target) {
    const int previous = std::exchange(target.watch, -1);
    if (previous >= 0 && std::ranges::none_of(targets_, [&](const Target& other) {
          return other.watch == previous;
        })) {
      ::inotify_rm_watch(inotify_.get(), previous);
    }
    std::filesystem::path at = target.folder;
    target.next.clear();
    while (!isFolder(at) && at.has_relative_path()) {
      target.next = at.filename().string();
      at = at.parent_path();
    }
    target.watch =
        ::inotify_add_watch(inotify_.get(), at.c_str(),
                            (target.next.empty() ? kFolderEvents : kAncestorEvents) | IN_MASK_ADD);
    if (target.watch < 0) {
      Logger("files").error("Cannot follow {}: {}", at.string(), std::strerror(errno));
      return false;
    }
    // The watches above stay (they are shared and few); a folder swapped is met again here.
    target.way.clear();
    for (; followTheWay_ && at.has_relative_path(); at = at.parent_path()) {
      const int above = ::inotify_add_watch(inotify_.get(), at.parent_path().c_str(), kWayEvents);
      if (above >= 0) target.way.emplace_back(above, at.filename().string());
    }
    return true;
  }

  std::vector<Target> targets_;  // never resized: routes point into it
  std::vector<Route> routes_;
  // Where each watch's routes are in routes_, by watch: the kernel numbers watches from 1 up, so
  // an event finds its routes at once.
  std::vector<std::pair<std::size_t, std::size_t>> byWatch_;
  std::function<void()> changed_;
  UniqueFd inotify_;
  bool followTheWay_;
  SourceHandle source_;  // last: it goes first
};

namespace {

UniqueFd makeInotify() { return UniqueFd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK)); }

}  // namespace

std::optional<ObserverHandle> watchPaths(std::vector<WatchedFolder> folders,
                                         std::function<void()> changed,
                                         DescriptorSources& sources) {
  UniqueFd inotify = makeInotify();
  if (!inotify.valid()) {
    Logger("files").error("Cannot follow files: {}", std::strerror(errno));
    return std::nullopt;
  }
  auto watch = std::make_unique<PathWatch>(std::move(folders), std::move(changed),
                                           std::move(inotify), false);
  if (!watch->arm()) return std::nullopt;
  watch->follow(sources);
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
  UniqueFd inotify = makeInotify();
  if (!inotify.valid()) return std::nullopt;
  auto watch = std::make_unique<PathWatch>(std::move(folders), nullptr, std::move(inotify), true);
  if (!watch->arm()) return std::nullopt;
  return PathChanges(std::move(watch));
}

bool PathChanges::changed(std::size_t first, std::size_t count) {
  return watch_->takeChanges(first, count);
}

}  // namespace vigilix::platform
