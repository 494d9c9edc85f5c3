#include "menubar/dzl_user_notification.h"

#include <utility>

#include "platform/base/format_placeholders.h"
#include "platform/base/localized.h"
#include "platform/runloop/main_thread_check.h"

namespace vigilix {

std::string DZLDeferredText::text() const {
  if (key.empty()) return {};
  std::string format = platform::localized(key, "");
  return arguments ? platform::fillPlaceholders(format, *arguments) : format;
}

void DZLUserNotification::setLocalizedTitleWithKey(
    std::string key, std::optional<std::vector<std::string>> arguments) {
  VIGILIX_DCHECK_MAIN_THREAD();
  title_ = {std::move(key), std::move(arguments)};
}

void DZLUserNotification::setLocalizedSubtitleWithKey(
    std::string key, std::optional<std::vector<std::string>> arguments) {
  VIGILIX_DCHECK_MAIN_THREAD();
  subtitle_ = {std::move(key), std::move(arguments)};
}

void DZLUserNotification::setLocalizedBodyTextWithKey(
    std::string key, std::optional<std::vector<std::string>> arguments) {
  VIGILIX_DCHECK_MAIN_THREAD();
  bodyText_ = {std::move(key), std::move(arguments)};
}

platform::NotificationContent DZLUserNotification::createNotificationContent() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  platform::NotificationContent content;
  content.title = title();
  content.subtitle = subtitle();
  content.body = bodyText();
  if (userInfo_) content.userInfo = *userInfo_;
  return content;
}

}  // namespace vigilix
