#include <algorithm>
#include <cmath>
#include <variant>

#include "core/dzl_keys.h"
#include "health/session_notifications.h"
#include "hub/trigger_bridge.h"
#include "platform/base/logger.h"
#include "platform/notifications/notification_center.h"
#include "platform/runloop/clock.h"
#include "platform/runloop/dispatch_queue.h"
#include "platform/runloop/run_loop.h"
#include "platform/runloop/weakly.h"

namespace vigilix {

using platform::weakly;
namespace {

constexpr double kMaximumIdleSeconds = 31'536'000;  // 365 days

}  // namespace

void VGXTriggerBridge::persistAndPublish(platform::Date at) {
  const platform::Bytes data = controller_.encodedState();
  // Compared with what the file holds now, not with what was last written: a file removed or
  // replaced since is written again. Costs nothing while the file is followed and unchanged.
  defaults_.synchronize();
  if (data.empty()) {
    // Keeps the last good saved state rather than one nothing can restore.
    platform::Logger("hub").error("Failed to encode the keep-awake state");
  } else if (const auto stored = defaults_.userValue(awakeStateDefaultsKey);
             !stored || !stored->isData() || std::get<platform::Bytes>(stored->value) != data) {
    // A tick that changed nothing rewrites nothing, and no one hears of a change.
    writeOwnDefaults([&] { defaults_.set(awakeStateDefaultsKey, data); });
  }
  scheduleTickTimer(at);
  // Taking the time zone and calendar is most of a text's cost, the same for each listener.
  // A publish nested in a listener leaves the rest of the outer one to take their own.
  publishingContext_.reset();
  if (platform::DispatchQueue::isMainThread()) publishingContext_ = statusTextContext();
  const VGXPublishedState state = published();
  if (neighbours_.controlShare) {
    writeOwnDefaults([&] { neighbours_.controlShare->publish(state.snapshot); });
  }
  followThermalStateWhileItMatters(state.snapshot);
  if (auto keeper = lockKeeper_.lock()) keeper->follow(state);
  if (auto listener = delegate_.lock()) listener->triggerBridgeDidPublish(*this, state);
  platform_.notifications->post(kAwakeStateDidChangeNotification, this);
  publishingContext_.reset();
}

void VGXTriggerBridge::scheduleTickTimer(platform::Date at) {
  // A tick its timer set off counts from when it was due, so that ticks keep one beat with the
  // program's other timers (and share their wake-ups) rather than drift by each wake-up's delay;
  // one that came later than a wake-up's delay counts from now.
  const bool onBeat = firingTickDue_ && at >= *firingTickDue_ && at - *firingTickDue_ <= kTickBeat;
  platform::Date fire = (onBeat ? *firingTickDue_ : at) + kTickInterval;
  if (const auto wake = controller_.nextWakeDate()) {
    // A wake date already reached is due now: the tick ends what it ends.
    fire = std::min(fire, std::max(*wake, at));
  }
  // Without an idle reading there is nothing to restart the session from.
  if (controller_.manual().kind() == ManualSessionKind::Kind::duration &&
      wantsRestartOnActivity() && neighbours_.secondsSinceLastInput) {
    fire = std::min(fire, at + kRestartOnActivityInterval);
  }
  if (const auto resumes = controller_.heatResumesAt(); resumes && *resumes > at) {
    fire = std::min(fire, *resumes);
  }
  // The same tick asks again once it has published; a timer already set for then stands. The
  // one timer is moved rather than made anew. It is asked for its own date: it counts elapsed
  // time, so a set of the clock moves that date, and the date it was set for would hide the set.
  if (tickTimer_ && tickTimer_->isValid()) {
    if (!tickArmed_ || std::fabs(tickTimer_->fireDate() - fire) > kTickFireSlack) {
      tickTimer_->setFireDate(fire);
    }
    tickArmed_ = true;
    return;
  }
  tickArmed_ = true;
  tickTimer_ = platform_.mainLoop->makeTimer(
      fire, 0, false, weakly(this, [](VGXTriggerBridge& bridge, platform::Timer& timer) {
        bridge.firingTickDue_ = timer.fireDate();
        // A one-shot ends once it has fired unless the tick moves it, even to the same date.
        bridge.tickArmed_ = false;
        bridge.tickNow();
        bridge.firingTickDue_.reset();
      }));
  tickTimer_->setTolerance(kTickTolerance);
  platform_.mainLoop->addTimer(tickTimer_, platform::RunLoopMode::Common);
}

double VGXTriggerBridge::clockOffset(platform::Date at) const {
  return at.timeIntervalSinceReferenceDate() -
         static_cast<double>(platform_.clock->continuousNanoseconds()) / 1e9;
}

void VGXTriggerBridge::followClockSet(platform::Date at) {
  const double offset = clockOffset(at);
  if (clockOffset_) controller_.clockWasSet(offset - *clockOffset_);
  clockOffset_ = offset;
}

void VGXTriggerBridge::tick() {
  followClockSet(now());
  if (monitor_) monitor_->requestEvaluation();
  updatePowerInputs(now());
  applyHeatRule(thermalLevel(), now());
  applyPolicy(now());
  tickNow();
  refresh(now());
}

void VGXTriggerBridge::applyRestartOnActivity(platform::Date at) {
  if (controller_.manual().kind() != ManualSessionKind::Kind::duration) return;
  const bool restart = wantsRestartOnActivity();
  controller_.setRestartOnActivity(restart);
  if (!restart) return;
  const auto& reader = neighbours_.secondsSinceLastInput;
  const std::optional<double> idle = reader ? reader() : std::nullopt;
  if (!idle) return;
  const double seconds = std::isnan(*idle) ? 0 : std::clamp(*idle, 0.0, kMaximumIdleSeconds);
  controller_.noteUserActivity(at - seconds, at);
}

void VGXTriggerBridge::applyHeatRule(platform::ThermalState thermal, platform::Date at) {
  const bool wasBlocked = controller_.heatBlocked();
  const bool wasAwake = controller_.snapshot().isAwake;
  followClockSet(at);
  controller_.setStopWhenHot(DZLKeys::vgx_stopWhenHot(defaults_), at);
  controller_.setThermal(thermal, at);
  if (controller_.heatBlocked() && !wasBlocked && wasAwake &&
      defaults_.boolValue(kVGXNotifyOnAwakeStateChangeKey).value_or(false)) {
    if (neighbours_.sessionNotices) neighbours_.sessionNotices->postHeatStopped();
  }
  persistAndPublish(at);
  refresh(at);
  scheduleTickTimer(at);
}

void VGXTriggerBridge::defaultsDidChange() {
  if (isApplyingDefaults_ || defaultsChangeScheduled_) return;
  defaultsChangeScheduled_ = true;
  later([](VGXTriggerBridge& bridge) {
    bridge.defaultsChangeScheduled_ = false;
    bridge.handleDefaultsChange();
  });
}

void VGXTriggerBridge::handleDefaultsChange() {
  followTriggerConfiguration(false);
  watches_->pruneAfterSettingsChange();
  controller_.setWatchReasons(watches_->reasons());
  controller_.setBatteryThreshold(DZLKeys::dzl_batteryCapacityThreshold(defaults_));
  updatePowerInputs(now());
  applyHeatRule(thermalLevel(), now());
  applyPolicy(now());
  persistAndPublish(now());
}

void VGXTriggerBridge::thermalStateDidChange() { applyHeatRule(thermalLevel(), now()); }

}  // namespace vigilix
