#pragma once

#include <memory>
#include <optional>

#include "closedlid/closed_lid_feature.h"
#include "health/protection_verifier.h"
#include "hub/trigger_bridge.h"
#include "keepawake/power_readings.h"
#include "settings/settings_sections.h"
#include "statusmenu/status_menu.h"

namespace vigilix {

// The closed-lid controller of the running program, made by its first install
// over the machine's own parts and the hub it is given.
namespace VGXClosedLidComposition {

// The feature if an install made it.
std::shared_ptr<VGXClosedLidFeature> existing();

// Installs the feature, over `hub` when this call makes it, then fills the
// verifier's closed-lid providers (in `providers`), the hub's hook before each
// manual start (in `hubFeatures`), the status menu's item and signature (in
// `statusMenu`), the General pane's section (in `settings`) and the health
// lines; the seams are filled only once.
void install(VGXHubFeatures& hubFeatures, const std::weak_ptr<VGXTriggerBridge>& hub,
             VGXProtectionVerifierProviders& providers, VGXStatusMenuParts& statusMenu,
             VGXSettingsSections& settings);

// The application's own safety check: heat first; on battery, whether the
// charge is at the floor or above.
VGXClosedLidSafety safety(bool hot, const VGXBatterySample& battery, int batteryFloorPercent);

// The closed-lid limit the verifier tells from a failure: the guard's time cap latched.
bool limitReached(const std::optional<VGXGuardStatus>& status);

}  // namespace VGXClosedLidComposition

}  // namespace vigilix
