#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/defaults/user_defaults.h"
#include "platform/notifications/notification_center.h"
#include "platform/runloop/dispatch_queue.h"
#include "platform/runloop/run_loop.h"

namespace vigilix {

// Calls its handler, on the main thread, whenever managed preferences may have
// changed: a change of any key of the policy table, a change in the managed
// folders (looked at every 15 s where inotify cannot be had, read again every 60 s where a
// folder cannot be followed at all), when the
// application becomes active and when the machine wakes. The handler may run
// several times for one change.
class VGXPolicyWatcher : public std::enable_shared_from_this<VGXPolicyWatcher> {
 public:
  struct Environment {
    platform::UserDefaults* defaults = nullptr;
    platform::RunLoop* runLoop = nullptr;
    platform::NotificationCenter* defaultCenter = nullptr;
    platform::NotificationCenter* workspaceCenter = nullptr;
    platform::DispatchQueue* mainQueue = nullptr;
    // Calls its argument on the main thread whenever a managed file may have changed, while
    // the handles live; none: not followed, the files are read again every 60 s.
    std::function<std::optional<std::vector<platform::ObserverHandle>>(std::function<void()>)>
        followManagedFiles;
    // The standard defaults, main run loop, both centres, the main queue and the managed
    // folders (the machine's and the user's).
    static Environment current();
  };

  static constexpr double kPollInterval = 60.0;

  // Nothing starts until `start`.
  static std::shared_ptr<VGXPolicyWatcher> make(std::function<void()> onChange);
  static std::shared_ptr<VGXPolicyWatcher> make(std::function<void()> onChange,
                                                Environment environment);
  ~VGXPolicyWatcher();
  VGXPolicyWatcher(const VGXPolicyWatcher&) = delete;
  VGXPolicyWatcher& operator=(const VGXPolicyWatcher&) = delete;

  // Starts watching; later calls do nothing.
  void start();
  bool isObserving() const { return observing_; }

 private:
  VGXPolicyWatcher(std::function<void()> onChange, Environment environment);
  void fire();

  std::function<void()> onChange_;
  Environment environment_;
  std::shared_ptr<platform::Timer> timer_;
  std::vector<platform::ObserverHandle> observers_;
  bool observing_ = false;
};

}  // namespace vigilix
