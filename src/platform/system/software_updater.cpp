#include "platform/system/software_updater.h"

#include "platform/base/localized.h"
#include "platform/base/logger.h"
#include "platform/runloop/main_thread_check.h"

namespace vigilix::platform {

namespace {

const Logger& log() {
  static const Logger logger("Updater");
  return logger;
}

}  // namespace

// The package manager updates Vigilix: there is no feed to read, and a start
// has nothing to tell.
void PackageManagedUpdater::start(const std::string& /*feedURL*/) {}

std::optional<std::string> PackageManagedUpdater::checkForUpdates() {
  VIGILIX_DCHECK_MAIN_THREAD();
  log().info("Update check asked for; none runs: the package manager updates Vigilix");
  return localized("Vigilix is updated by your system\u2019s package manager.",
                   "Answer to Check for Updates on Linux");
}

}  // namespace vigilix::platform
