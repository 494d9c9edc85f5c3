#include "direct/direct_composition.h"

#include "direct/backup/time_machine_feature.h"
#include "direct/closed_lid_composition.h"
#include "direct/container_migration.h"
#include "direct/live_presence.h"
#include "direct/presence/presence_settings_section.h"
#include "health/direct_availability.h"
#include "health/protection_verifier.h"
#include "hub/trigger_bridge.h"
#include "platform/runloop/main_thread_check.h"
#include "settings/settings_sections.h"

namespace vigilix::VGXDirectComposition {

void install(VGXHubFeatures& hubFeatures, const std::weak_ptr<VGXTriggerBridge>& hub,
             VGXProtectionVerifierProviders& verifier, VGXStatusMenuParts& statusMenu,
             VGXSettingsSections& settings, VGXDirectAvailability& direct) {
  VIGILIX_DCHECK_MAIN_THREAD();
  direct.directBuild = true;

  VGXTimeMachineFeature::installShared(hubFeatures, hub);
  settings.backupCondition = true;

  settings.chat = []() -> std::shared_ptr<platform::View> {
    return VGXPresenceSettingsSection::make(VGXLivePresence::sharedPointer());
  };
  VGXLivePresence::install(hub);
  direct.chatPresenceFromURL = [](bool enabled) {
    return VGXLivePresence::shared().setEnabledFromURL(enabled);
  };
  // A managed policy may forbid chat presence, or lift that.
  hubFeatures.policyChangeHook = [] { VGXLivePresence::shared().reevaluate(); };

  // The agent hooks' health lines and settings section are not direct-only on this platform:
  // the launch installs them in every build (installAgentHookFeatures).

  verifier.migrationResult = containerMigrationHealthLine;

  VGXClosedLidComposition::install(hubFeatures, hub, verifier, statusMenu, settings);
}

}  // namespace vigilix::VGXDirectComposition
