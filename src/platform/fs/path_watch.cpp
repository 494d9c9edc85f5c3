#include "platform/fs/path_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>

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

bool isFolder(const std::filesystem::path& path) {
  struct stat facts {};
  return ::stat(path.c_str(), &facts) == 0 && S_ISDIR(facts.st_mode);
}

class PathWatch final : public ObserverToken {
 public:
  PathWatch(std::filesystem::path folder, std::optional<std::string> name,
            std::function<void()> changed, UniqueFd inotify)
      : folder_(std::move(folder).lexically_normal()),
        name_(std::move(name)),
        changed_(std::move(changed)),
        inotify_(std::move(inotify)) {}

  // Watches the folder, else the nearest folder above it that exists.
  bool arm() {
    if (watch_ >= 0) ::inotify_rm_watch(inotify_.get(), watch_);
    watch_ = -1;
    std::filesystem::path at = folder_;
    next_.clear();
    while (!isFolder(at) && at.has_relative_path()) {
      next_ = at.filename().string();
      at = at.parent_path();
    }
    watch_ = ::inotify_add_watch(inotify_.get(), at.c_str(),
                                 next_.empty() ? kFolderEvents : kAncestorEvents);
    if (watch_ < 0) {
      Logger("files").error("Cannot follow {}: {}", at.string(), std::strerror(errno));
      return false;
    }
    return true;
  }

  void readEvents() {
    alignas(inotify_event) char buffer[4096];
    bool relevant = false;
    bool rearm = false;
    for (;;) {
      const ssize_t length = ::read(inotify_.get(), buffer, sizeof buffer);
      if (length <= 0) break;
      for (ssize_t at = 0; at < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        if (event->wd != watch_) continue;
        const std::string_view entry = event->len > 0 ? event->name : "";
        if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
          rearm = relevant = true;
        } else if (!next_.empty()) {
          if (entry == next_) rearm = relevant = true;
        } else if (!name_ || entry == *name_) {
          relevant = true;
        }
      }
    }
    // A folder that appeared may already hold what was looked for.
    if (rearm) arm();
    if (relevant && changed_) changed_();
  }

  void follow(DescriptorSources& sources) {
    source_ = sources.add(inotify_.get(), POLLIN, [this](short) { readEvents(); });
  }

 private:
  std::filesystem::path folder_;
  std::optional<std::string> name_;
  std::function<void()> changed_;
  UniqueFd inotify_;
  int watch_ = -1;
  std::string next_;     // the missing folder below the one watched; empty: the folder itself
  SourceHandle source_;  // last: it goes first
};

}  // namespace

std::optional<ObserverHandle> watchPath(std::filesystem::path folder,
                                        std::optional<std::string> name,
                                        std::function<void()> changed, DescriptorSources& sources) {
  UniqueFd inotify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (!inotify.valid()) {
    Logger("files").error("Cannot follow {}: {}", folder.string(), std::strerror(errno));
    return std::nullopt;
  }
  auto watch = std::make_unique<PathWatch>(std::move(folder), std::move(name), std::move(changed),
                                           std::move(inotify));
  if (!watch->arm()) return std::nullopt;
  watch->follow(sources);
  return watch;
}

std::optional<ObserverHandle> watchPath(std::filesystem::path folder,
                                        std::optional<std::string> name,
                                        std::function<void()> changed) {
  return watchPath(std::move(folder), std::move(name), std::move(changed),
                   DescriptorSources::main());
}

}  // namespace vigilix::platform
