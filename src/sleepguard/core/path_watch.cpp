#include "sleepguard/core/path_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace vigilix {

namespace {

// The directory itself: owner, mode and ACL, or moved or removed.
constexpr std::uint32_t kSelf = IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF | IN_ONLYDIR;
// The entry that leads on, made, removed, renamed or changed.
constexpr std::uint32_t kEntries = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
// A record of the last directory, also written in place.
constexpr std::uint32_t kRecords = kEntries | IN_CLOSE_WRITE;

}  // namespace

std::unique_ptr<VGXPathWatch> VGXPathWatch::open() {
  const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  return std::unique_ptr<VGXPathWatch>(new VGXPathWatch(platform::UniqueFd(fd)));
}

bool VGXPathWatch::add(int fd, const std::string& next) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int watch =
      ::inotify_add_watch(fd_.get(), path.c_str(), kSelf | (next.empty() ? kRecords : kEntries));
  if (watch < 0) return false;
  nextOf_[watch] = next;
  return true;
}

bool VGXPathWatch::changed() {
  alignas(inotify_event) char buffer[4096];
  while (!changed_) {
    const ssize_t got = ::read(fd_.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      changed_ = errno != EAGAIN;
      break;
    }
    for (ssize_t at = 0; at < got && !changed_;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      const auto watched = nextOf_.find(event->wd);
      // An overflow, or a watch the kernel dropped, tells no more what changed.
      if (watched == nextOf_.end() || (event->mask & (IN_Q_OVERFLOW | IN_IGNORED)) != 0) {
        changed_ = true;
      } else if (event->len == 0) {
        changed_ = true;  // the directory itself
      } else if (!watched->second.empty()) {
        changed_ = watched->second == event->name;
      } else if (const auto asked = entries_.find(std::string_view(event->name));
                 asked != entries_.end()) {
        asked->second = true;
      }
    }
  }
  return changed_;
}

bool VGXPathWatch::entryChanged(const std::string& name) {
  const auto [entry, first] = entries_.try_emplace(name, true);
  const bool chain = changed();
  const bool since = entry->second;
  entry->second = false;
  return first || chain || since;
}

}  // namespace vigilix
