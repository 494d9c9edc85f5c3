#include "sleepguard/core/path_watch.h"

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
  auto instance = platform::InotifyInstance::of(nullptr);
  if (!instance) return nullptr;
  auto watch = std::unique_ptr<VGXPathWatch>(new VGXPathWatch(std::move(instance)));
  const auto held = watch->instance_->hold();
  watch->instance_->join(*watch, false);
  return watch;
}

VGXPathWatch::~VGXPathWatch() {
  const auto held = instance_->hold();
  instance_->leave(*this);
}

bool VGXPathWatch::add(int fd, const std::string& next) {
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const auto held = instance_->hold();
  const int watch =
      instance_->add(*this, path.c_str(), kSelf | (next.empty() ? kRecords : kEntries));
  if (watch < 0) return false;
  nextOf_[watch] = next;
  return true;
}

void VGXPathWatch::take(const inotify_event& event) {
  const auto watched = nextOf_.find(event.wd);
  // An overflow, or a watch dropped, tells no more what changed.
  if (watched == nextOf_.end() || (event.mask & (IN_Q_OVERFLOW | IN_IGNORED)) != 0) {
    changed_ = true;
  } else if (event.len == 0) {
    changed_ = true;  // the directory itself
  } else if (!watched->second.empty()) {
    changed_ = changed_ || watched->second == event.name;
  } else if (const auto asked = entries_.find(std::string_view(event.name));
             asked != entries_.end()) {
    asked->second = true;
  }
}

bool VGXPathWatch::changed() {
  const auto held = instance_->hold();
  if (!changed_) instance_->read();
  return changed_;
}

bool VGXPathWatch::entryChanged(const std::string& name) {
  const bool chain = changed();
  const auto held = instance_->hold();
  const auto [entry, first] = entries_.try_emplace(name, true);
  const bool since = entry->second;
  entry->second = false;
  return first || chain || since;
}

}  // namespace vigilix
