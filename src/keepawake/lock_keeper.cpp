#include "keepawake/lock_keeper.h"

#include <utility>

#include "platform/runloop/main_thread_check.h"

namespace vigilix {

VGXLockKeeper::VGXLockKeeper(std::shared_ptr<DZLSleepWakeTimer> timer) : timer_(std::move(timer)) {}

void VGXLockKeeper::follow(const VGXPublishedState& state) {
  VIGILIX_DCHECK_MAIN_THREAD();
  last_ = state;
  followAgain();
}

bool VGXLockKeeper::wantsLock() const { return last_ && last_->snapshot.isAwake && sessionActive_; }

void VGXLockKeeper::followAgain() {
  VIGILIX_DCHECK_MAIN_THREAD();
  releasedOnLastFollow_ = false;
  if (!last_) return;
  // Renames a held lock at once; an unchanged reason keeps it.
  timer_->setReason(last_->lockReason);
  const bool held = timer_->isScheduled();
  if (wantsLock()) {
    // A new display-sleep choice re-makes the lock; the timer takes the new one first.
    if (!held || last_->allowDisplaySleep != displaySleepWhenTaken_) take();
  } else if (held) {
    timer_->invalidate();
    releasedOnLastFollow_ = true;
  }
}

void VGXLockKeeper::setSessionActive(bool active) {
  VIGILIX_DCHECK_MAIN_THREAD();
  sessionActive_ = active;
  followAgain();
}

void VGXLockKeeper::take() {
  displaySleepWhenTaken_ = last_->allowDisplaySleep;
  // No expiry: the state machine owns the duration.
  timer_->scheduleWithTimeInterval(0, [](bool) {});
}

std::vector<platform::LockKind> VGXLockKeeper::expectedTypes() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  return timer_->expectedAssertionTypes();
}

bool VGXLockKeeper::repair() { return timer_->repair(); }

}  // namespace vigilix
