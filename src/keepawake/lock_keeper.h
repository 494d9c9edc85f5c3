#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "core/sleep_wake_timer.h"
#include "keepawake/published_state.h"

namespace vigilix {

// The one place that decides the keep-awake lock: it follows each published
// state and has its timer hold a lock named by the state's reason while the
// state is awake and the user's session is active, re-made when the
// display-sleep choice differs from the one it was taken with. Main thread.
class VGXLockKeeper : public VGXPublishedStateFollower {
 public:
  explicit VGXLockKeeper(std::shared_ptr<DZLSleepWakeTimer> timer);

  void follow(const VGXPublishedState& state) override;
  // Follows the last published state again (after a repair, a failed take).
  void followAgain();
  // While the session is switched away nothing is held, whatever is published.
  void setSessionActive(bool active);
  bool isSessionActive() const { return sessionActive_; }
  // The published state wants a lock and the session lets it have one.
  bool wantsLock() const;
  // The last follow let a held lock go.
  bool releasedOnLastFollow() const { return releasedOnLastFollow_; }

  // The protection verifier's view: the kinds it should find, and a retake
  // of a lock the system let go.
  std::vector<platform::LockKind> expectedTypes() const;
  bool repair();

  DZLSleepWakeTimer& timer() const { return *timer_; }

 private:
  void take();

  std::shared_ptr<DZLSleepWakeTimer> timer_;
  std::optional<VGXPublishedState> last_;
  bool sessionActive_ = true;
  bool displaySleepWhenTaken_ = true;
  bool releasedOnLastFollow_ = false;
};

}  // namespace vigilix
