#include "app/hub_composition.h"

#include <utility>

#include "app/hub_neighbours.h"
#include "health/protection_verifier.h"
#include "platform/notifications/notification_center.h"
#include "platform/runloop/dispatch_queue.h"
#include "platform/runloop/main_thread_check.h"
#include "platform/runloop/weakly.h"
#include "platform/system/bookmarks.h"

namespace vigilix {

std::shared_ptr<VGXTriggerBridge> composeHub(const HubComposition& parts) {
  VIGILIX_DCHECK_MAIN_THREAD();
  const auto handlers =
      parts.commandLineHandlers ? parts.commandLineHandlers : std::make_shared<VGXCLIv2Handlers>();
  VGXHubNeighbours neighbours{
      .platform = VGXHubPlatform::current(),
      .agentHolds = makeAgentHolds(handlers),
      .commandLine = makeCommandLine(parts.commandLineInbox, handlers),
      .controlShare = makeControlShare(parts.reloadControls),
      .makeTriggerMonitor = triggerMonitorMaker(parts.makeSampler),
      .policy = makePolicy(),
      .power = makePowerInputs(),
      .sessionNotices = makeSessionNotices(),
      .shortcut = makeShortcut(),
      .pickers = makePickers(),
      .features = parts.features,
      .secondsSinceLastInput = parts.secondsSinceLastInput,
      .protectionReasonLine = {},
      .protectionStateLine = {},
      .protectionRefusal = {},
  };
  if (parts.protectionVerifier) {
    neighbours.protectionReasonLine =
        platform::weakly(parts.protectionVerifier,
                         [](VGXProtectionVerifier& verifier) -> std::optional<std::string> {
                           return verifier.reasonLine();
                         });
    neighbours.protectionStateLine =
        platform::weakly(parts.protectionVerifier,
                         [](VGXProtectionVerifier& verifier) -> std::optional<std::string> {
                           return verifier.state().headerText();
                         });
    neighbours.protectionRefusal = [] { return VGXProtectionVerifier::startRefusal(); };
  }
  platform::UserDefaults& defaults =
      parts.defaults ? *parts.defaults : platform::UserDefaults::standard();
  return VGXTriggerBridge::create(defaults, parts.resolveBookmark, std::move(neighbours));
}

VGXTriggerBridge::BookmarkResolver platformBookmarkResolver() {
  return [](const platform::Bytes& bookmark) {
    return platform::BookmarkService::current().resolveBookmark(bookmark);
  };
}

}  // namespace vigilix
