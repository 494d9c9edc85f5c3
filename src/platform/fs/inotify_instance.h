#pragma once

#include <sys/inotify.h>
#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fs/unique_fd.h"
#include "platform/runloop/descriptor_sources.h"

namespace vigilix::platform {

// What follows files through a shared inotify instance. It is handed the events of its own
// watches alone; every call is made with the instance's lock held, and may add or release
// watches only in `settle`.
class InotifyFollower {
 public:
  virtual ~InotifyFollower() = default;
  // An event for one of its watches; a lost queue (IN_Q_OVERFLOW) reaches every follower, and a
  // watch dropped to narrow what its folder reports arrives as IN_IGNORED.
  virtual void take(const inotify_event& event) = 0;
  // Once the events of one reading were taken.
  virtual void settle() {}
  // What to run on the loop it wakes for what it took, if anything; asked once per reading.
  virtual std::function<void()> due() { return {}; }
};

// One inotify instance for the whole process, and one for each other loop that is woken by its
// own (the kernel gives each user a few, shared with every program they run). Watches are added
// to it for their followers and its events are handed out by watch; a folder's watch reports
// what its followers together asked for, and no more once one of them goes.
class InotifyInstance {
 public:
  // The instance that wakes `sources`'s loop (the main loop's is the process's own), or, for
  // none, the process's own, read whenever a follower asks. None when inotify cannot be had.
  static std::shared_ptr<InotifyInstance> of(DescriptorSources* sources);

  InotifyInstance(UniqueFd fd, DescriptorSources* sources);
  ~InotifyInstance();
  InotifyInstance(const InotifyInstance&) = delete;
  InotifyInstance& operator=(const InotifyInstance&) = delete;

  // Held around every call below, and by followers around their own state.
  std::unique_lock<std::mutex> hold() { return std::unique_lock(mutex_); }

  // `wakes`: what it takes is run on the loop of `sources` given to `of`, which its events wake.
  void join(InotifyFollower& follower, bool wakes);
  // Drops its watches too.
  void leave(InotifyFollower& follower);
  // The watch of `path` (inotify_add_watch's flags) for `follower`, -1 when it cannot be added.
  int add(InotifyFollower& follower, const char* path, std::uint32_t mask);
  // Drops `follower`'s watches but `kept`.
  void keepOnly(InotifyFollower& follower, const std::vector<int>& kept);
  // Reads what the kernel queued and hands it out. What a follower that wakes a loop took runs
  // there as soon as the loop gets to it.
  void read();

 private:
  struct Watch {
    std::uint32_t mask = 0;  // as the kernel has it
    std::map<InotifyFollower*, std::uint32_t> followers;
  };

  void release(int wd, InotifyFollower& follower);
  // Whether a follower that wakes the loop took something.
  bool readLocked();
  bool wakes(const InotifyFollower* follower) const;
  void wakeLoop();
  void runDue();

  std::mutex mutex_;
  UniqueFd fd_;
  DescriptorSources* sources_;  // the loop it wakes; null: none
  bool mainLoop_ = false;       // sources_ is the main loop's
  pid_t owner_;                 // a child forked without exec makes its own
  std::map<int, Watch> watches_;
  std::vector<InotifyFollower*> followers_;
  std::vector<InotifyFollower*> waking_;
  std::atomic<bool> dueWaiting_ = false;
  SourceHandle source_;
  std::weak_ptr<InotifyInstance> self_;
};

}  // namespace vigilix::platform
