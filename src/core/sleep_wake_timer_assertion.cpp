#include "core/dzl_keys.h"
#include "core/sleep_wake_timer.h"
#include "platform/base/text.h"
#include "platform/runloop/main_thread_check.h"

namespace vigilix {

namespace {

constexpr const char* kEllipsis = "\u2026";
constexpr std::size_t kEllipsisLength = 1;  // UTF-16 units

}  // namespace

platform::LockKind DZLSleepWakeTimer::desiredAssertionType() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  return DZLKeys::dzl_shouldAllowDisplaySleep(*environment_.defaults)
             ? platform::LockKind::systemSleep
             : platform::LockKind::displayAndSystemSleep;
}

std::string DZLSleepWakeTimer::assertionName() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  std::string name = std::string(kNamePrefix) + (reason_.empty() ? kDefaultReason : reason_);
  if (platform::utf16Length(name) <= kMaximumNameLength) return name;
  // Cut before the whole character that holds the last unit that still fits.
  const auto cut = platform::rangeOfComposedCharacterSequenceAtIndex(
      std::string_view(name), kMaximumNameLength - kEllipsisLength);
  return platform::prefixUtf16(name, cut.location) + kEllipsis;
}

void DZLSleepWakeTimer::setReason(const std::optional<std::string>& reason) {
  VIGILIX_DCHECK_MAIN_THREAD();
  reason_ = (reason && !reason->empty()) ? *reason : kDefaultReason;
  updateLiveAssertionName();
}

void DZLSleepWakeTimer::updateLiveAssertionName() {
  if (!lock_) return;
  // A lock cannot be renamed: an unchanged name keeps it, a new one replaces it.
  const std::string name = assertionName();
  if (lock_->holds(lock_->kind(), name)) return;
  auto replacement = platform::KeepAwakeLock::take(*environment_.assertions, lock_->kind(), name);
  lastCreateResult_ = replacement ? std::nullopt : std::optional(replacement.error());
  // Without a replacement the held lock stays in force under its old name.
  if (replacement) lock_ = std::move(*replacement);
}

std::vector<platform::LockID> DZLSleepWakeTimer::currentAssertionIDs() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (!lock_ || !lock_->inForce()) return {};
  return {lock_->id()};
}

std::vector<platform::LockKind> DZLSleepWakeTimer::expectedAssertionTypes() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (!lock_ && !lastCreateFailed_) return {};
  return {lock_ ? lock_->kind() : desiredAssertionType()};
}

bool DZLSleepWakeTimer::repair() {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (!lock_) return false;
  if (lock_->inForce()) return true;
  auto created =
      platform::KeepAwakeLock::take(*environment_.assertions, lock_->kind(), assertionName());
  lastCreateResult_ = created ? std::nullopt : std::optional(created.error());
  lastCreateFailed_ = !created;
  if (!created) return false;
  // The stale one goes with its value: were the system only failing to report
  // it, it would keep the machine awake after the user stops.
  lock_ = std::move(*created);
  return true;
}

}  // namespace vigilix
