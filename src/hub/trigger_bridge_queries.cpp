#include <climits>

#include "core/dzl_keys.h"
#include "health/protection_state.h"
#include "hub/trigger_bridge.h"
#include "menubar/awake_status_text.h"
#include "menubar/menu_header_model.h"
#include "platform/runloop/clock.h"
#include "platform/runloop/dispatch_queue.h"
#include "platform/runloop/main_thread_check.h"

namespace vigilix {
namespace {

// The schedule's window end, when the stored rules have a schedule open now.
std::optional<platform::Date> scheduleEnd(const TriggerConfiguration& configuration,
                                          platform::Date now, const platform::Calendar& calendar) {
  if (!configuration.schedule) return std::nullopt;
  const TriggerSchedule& schedule = *configuration.schedule;
  // Stored values beyond a day's minutes never describe a window end.
  auto fits = [](std::int64_t value) { return value >= INT_MIN && value <= INT_MAX; };
  if (!fits(schedule.startMinute) || !fits(schedule.endMinute)) return std::nullopt;
  std::set<int> weekdays;
  for (std::int64_t day : schedule.weekdays) {
    if (fits(day)) weekdays.insert(static_cast<int>(day));
  }
  return AwakeStatusText::scheduleWindowEnd(weekdays, static_cast<int>(schedule.startMinute),
                                            static_cast<int>(schedule.endMinute), now, calendar);
}

}  // namespace

StatusTextContext VGXTriggerBridge::statusTextContext() const {
  if (platform::DispatchQueue::isMainThread() && publishingContext_) return *publishingContext_;
  const platform::Date at = now();
  const auto calendar = platform::OnFirstRead<platform::Calendar>::made(platform_.calendar);
  // Every field given here, so that none is first made by its default and then replaced.
  StatusTextContext context{
      .now = at,
      .calendar = calendar,
      // The calendar's locale, not the environment's read a second time.
      .locale =
          platform::OnFirstRead<platform::Locale>::made([calendar] { return calendar->locale(); }),
      .scheduleEnd = platform::OnFirstRead<std::optional<platform::Date>>::made(
          [hub = weak_from_this(), at, calendar]() -> std::optional<platform::Date> {
            const auto bridge = hub.lock();
            return bridge ? scheduleEnd(bridge->triggerConfiguration(), at, *calendar)
                          : std::nullopt;
          }),
      .appName = &VGXTriggerBridge::appDisplayName,
      .lowPowerModeBlocks = controller_.lowPowerModeEnabled(),
      .batteryThreshold = DZLKeys::dzl_batteryCapacityThreshold(defaults_),
  };
  return context;
}

bool VGXTriggerBridge::isAwake() const { return controller_.snapshot().isAwake; }

bool VGXTriggerBridge::isBlocked() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  const AwakeStatus::Kind kind = controller_.snapshot().primary.kind();
  return kind == AwakeStatus::Kind::blockedByBattery || kind == AwakeStatus::Kind::blockedByHeat;
}

bool VGXTriggerBridge::isHeatBlocked() const { return controller_.heatBlocked(); }
bool VGXTriggerBridge::isBatteryBlocked() const { return controller_.batteryBlocked(); }
bool VGXTriggerBridge::isLowPowerModeBlocked() const { return controller_.lowPowerModeEnabled(); }
bool VGXTriggerBridge::isAutomationEnabled() const { return controller_.automationEnabled(); }

bool VGXTriggerBridge::isManualSession() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  const AwakeStatus::Kind kind = controller_.snapshot().primary.kind();
  return kind == AwakeStatus::Kind::manualUntil || kind == AwakeStatus::Kind::manualIndefinite;
}

std::optional<platform::Date> VGXTriggerBridge::manualFireDate() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  const AwakeStatus primary = controller_.snapshot().primary;
  if (primary.kind() != AwakeStatus::Kind::manualUntil) return std::nullopt;
  return primary.date();
}

std::string VGXTriggerBridge::headerReasonLine() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (const auto& verifier = neighbours_.protectionReasonLine) {
    if (auto line = verifier()) return *line;
  }
  return VGXMenuHeaderModel::reasonLine(controller_.snapshot(), statusTextContext());
}

std::string VGXTriggerBridge::statusReasonLine() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (!isAwake()) {
    if (isHeatBlocked()) return pauseText(VGXPauseReason::heat);
    if (isBatteryBlocked()) return pauseText(VGXPauseReason::battery);
    if (isLowPowerModeBlocked()) return pauseText(VGXPauseReason::lowPowerMode);
  }
  // The protection as it is now: an incident the checks have since mended is the menu's to
  // show until dismissed, not a state to report.
  if (const auto& verifier = neighbours_.protectionStateLine) {
    if (auto line = verifier()) return *line;
  }
  return VGXMenuHeaderModel::reasonLine(controller_.snapshot(), statusTextContext());
}

VGXPublishedState VGXTriggerBridge::published() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  return {.snapshot = controller_.snapshot(),
          .allowDisplaySleep = DZLKeys::dzl_shouldAllowDisplaySleep(defaults_),
          .lockReason = assertionReason(),
          .manualFireDate = manualFireDate(),
          .heatBlocked = isHeatBlocked()};
}

void VGXTriggerBridgeDelegate::triggerBridgeDidPublish(VGXTriggerBridge& bridge,
                                                       const VGXPublishedState& /*state*/) {
  triggerBridgeDidChangeSnapshot(bridge);
}

std::string VGXTriggerBridge::assertionReason() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  return VGXMenuHeaderModel::assertionReason(controller_.snapshot(), statusTextContext());
}

std::string VGXTriggerBridge::appDisplayName(const std::string& bundleIdentifier) {
  return AwakeStatusText::defaultAppName(bundleIdentifier);
}

}  // namespace vigilix
