#include "core/dzl_app_updater.h"

#include "core/dzl_keys.h"
#include "platform/base/shared_instances.h"
#include "platform/runloop/main_thread_check.h"

namespace vigilix {

DZLAppUpdater& DZLAppUpdater::defaultAppUpdater() {
  VIGILIX_DCHECK_MAIN_THREAD();
  static constinit platform::SharedInstance<DZLAppUpdater> instance{[] {
    return std::make_shared<DZLAppUpdater>(platform::UserDefaults::standard(),
                                           std::make_unique<platform::PackageManagedUpdater>());
  }};
  return instance.get();
}

DZLAppUpdater::DZLAppUpdater(platform::UserDefaults& defaults,
                             std::unique_ptr<platform::SoftwareUpdater> updater)
    : defaults_(defaults), updater_(std::move(updater)) {
  updater_->start(feedURLStringForUpdater());
}

std::optional<std::string> DZLAppUpdater::checkForUpdates() {
  VIGILIX_DCHECK_MAIN_THREAD();
  return updater_->checkForUpdates();
}

std::string DZLAppUpdater::feedURLStringForUpdater() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  return DZLKeys::dzl_arePreReleaseUpdatesEnabled(defaults_) ? kDZLPreReleaseFeedURL
                                                             : kDZLReleaseFeedURL;
}

}  // namespace vigilix
