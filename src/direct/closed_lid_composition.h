#pragma once

#include <memory>
#include <optional>

#include "closedlid/closed_lid_feature.h"
#include "hub/trigger_bridge.h"
#include "keepawake/power_readings.h"
#include "settings/settings_sections.h"
#include "statusmenu/status_menu.h"

namespace vigilix {

// The closed-lid controller of the running program, made on first use over
// the machine's own parts.
namespace VGXClosedLidComposition {

VGXClosedLidFeature& shared();
// The shared feature if it was made, without making it.
std::shared_ptr<VGXClosedLidFeature> existing();

// Installs the shared feature, then fills the verifier's closed-lid
// providers, the hub's hook before each manual start (in `hub`), the status
// menu's item and signature (in `statusMenu`), the General pane's section (in
// `settings`) and the health lines; the seams are filled only once.
void install(VGXHubFeatures& hub, VGXStatusMenuParts& statusMenu, VGXSettingsSections& settings);

// The application's own safety check: heat first; on battery, whether the
// charge is at the floor or above.
VGXClosedLidSafety safety(bool hot, const VGXBatterySample& battery, int batteryFloorPercent);

// The closed-lid limit the verifier tells from a failure: the guard's time cap latched.
bool limitReached(const std::optional<VGXGuardStatus>& status);

}  // namespace VGXClosedLidComposition

}  // namespace vigilix
