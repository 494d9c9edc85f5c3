#include "platform/fs/inotify_instance.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/runloop/dispatch_queue.h"

namespace vigilix::platform {

namespace {

struct Registry {
  std::mutex mutex;
  // By the loop they wake; the process's own under null.
  std::map<DescriptorSources*, std::weak_ptr<InotifyInstance>> instances;
};

Registry& registry() {
  static Registry* const made = new Registry();
  return *made;
}

}  // namespace

std::shared_ptr<InotifyInstance> InotifyInstance::of(DescriptorSources* sources) {
  DescriptorSources* const key =
      sources == nullptr || sources == &DescriptorSources::main() ? nullptr : sources;
  Registry& known = registry();
  std::lock_guard lock(known.mutex);
  std::shared_ptr<InotifyInstance> instance = known.instances[key].lock();
  if (!instance || instance->owner_ != ::getpid()) {
    UniqueFd fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    if (!fd.valid()) return nullptr;
    instance = std::make_shared<InotifyInstance>(std::move(fd), key);
    instance->self_ = instance;
    known.instances[key] = instance;
  }
  if (sources != nullptr) {
    std::lock_guard held(instance->mutex_);
    if (instance->sources_ == nullptr) {
      instance->sources_ = sources;
      instance->mainLoop_ = key == nullptr;
    }
  }
  return instance;
}

InotifyInstance::InotifyInstance(UniqueFd fd, DescriptorSources* sources)
    : fd_(std::move(fd)), sources_(sources), owner_(::getpid()) {}

InotifyInstance::~InotifyInstance() { source_.reset(); }

void InotifyInstance::join(InotifyFollower& follower, bool wakes) {
  followers_.push_back(&follower);
  if (!wakes) return;
  waking_.push_back(&follower);
  if (source_ || sources_ == nullptr) return;
  const std::weak_ptr<InotifyInstance> weak = self_;
  source_ = sources_->add(
      [weak, fd = fd_.get()] {
        const auto self = weak.lock();
        const bool due = self && self->dueWaiting_.load();
        return DescriptorInterest{fd, POLLIN, due ? std::optional(0.0) : std::nullopt};
      },
      [weak](short) {
        const auto self = weak.lock();
        if (!self) return;
        {
          std::lock_guard held(self->mutex_);
          self->readLocked();
        }
        self->runDue();
      });
}

void InotifyInstance::leave(InotifyFollower& follower) {
  keepOnly(follower, {});
  std::erase(followers_, &follower);
  std::erase(waking_, &follower);
  // Nothing wakes the loop for a folder no one follows.
  if (waking_.empty()) source_.reset();
}

int InotifyInstance::add(InotifyFollower& follower, const char* path, std::uint32_t mask) {
  const int wd = ::inotify_add_watch(fd_.get(), path, mask | IN_MASK_ADD);
  if (wd < 0) return wd;
  Watch& watch = watches_[wd];
  watch.mask |= mask & IN_ALL_EVENTS;
  watch.followers[&follower] |= mask & IN_ALL_EVENTS;
  return wd;
}

void InotifyInstance::keepOnly(InotifyFollower& follower, const std::vector<int>& kept) {
  std::vector<int> dropped;
  for (const auto& [wd, watch] : watches_) {
    if (watch.followers.contains(&follower) && std::ranges::find(kept, wd) == kept.end()) {
      dropped.push_back(wd);
    }
  }
  for (const int wd : dropped) release(wd, follower);
}

void InotifyInstance::release(int wd, InotifyFollower& follower) {
  const auto found = watches_.find(wd);
  if (found == watches_.end()) return;
  found->second.followers.erase(&follower);
  std::uint32_t wanted = 0;
  for (const auto& [other, mask] : found->second.followers) wanted |= mask;
  if (wanted == found->second.mask) return;
  // The kernel only adds to a watch's events: one that reports more than its followers still
  // want is made again, by them, so that a folder's other entries wake nobody.
  const auto others = std::move(found->second.followers);
  watches_.erase(found);
  ::inotify_rm_watch(fd_.get(), wd);
  inotify_event dropped{};
  dropped.wd = wd;
  dropped.mask = IN_IGNORED;
  for (const auto& [other, mask] : others) other->take(dropped);
  for (const auto& [other, mask] : others) other->settle();
  if (std::ranges::any_of(others, [this](const auto& other) { return wakes(other.first); })) {
    dueWaiting_ = true;
    wakeLoop();
  }
}

bool InotifyInstance::wakes(const InotifyFollower* follower) const {
  return std::ranges::find(waking_, follower) != waking_.end();
}

void InotifyInstance::wakeLoop() {
  // The loop may be waiting, on another thread: its own queue wakes it. A loop of another
  // thread reads only on its own, and sees what is due before its next wait.
  if (!mainLoop_) return;
  DispatchQueue::main().async([weak = self_] {
    if (const auto self = weak.lock()) self->runDue();
  });
}

void InotifyInstance::read() {
  if (readLocked()) wakeLoop();
}

bool InotifyInstance::readLocked() {
  alignas(inotify_event) char buffer[4096];
  bool any = false;
  bool due = false;
  for (;;) {
    const ssize_t length = ::read(fd_.get(), buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;
    any = true;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // Events were lost: anything may have changed, for anyone.
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        for (InotifyFollower* follower : followers_) follower->take(*event);
        due = !waking_.empty();
        continue;
      }
      const auto found = watches_.find(event->wd);
      if (found == watches_.end()) continue;
      for (const auto& [follower, mask] : found->second.followers) {
        follower->take(*event);
        due = due || wakes(follower);
      }
      // The kernel dropped the watch itself (its folder went).
      if ((event->mask & IN_IGNORED) != 0) watches_.erase(found);
    }
  }
  if (!any) return false;
  for (InotifyFollower* follower : std::vector(followers_)) follower->settle();
  if (due) dueWaiting_ = true;
  return due;
}

void InotifyInstance::runDue() {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard held(mutex_);
    if (!dueWaiting_.exchange(false)) return;
    for (InotifyFollower* follower : waking_) {
      if (auto task = follower->due()) due.push_back(std::move(task));
    }
  }
  // Unlocked: what runs may follow files, or ask of them, itself.
  for (const auto& task : due) task();
}

}  // namespace vigilix::platform
