#pragma once

namespace vigilix {

struct VGXHubFeatures;
struct VGXStatusMenuParts;
struct VGXSettingsSections;
struct VGXDirectAvailability;

// Installs the direct build's features and fills the seams through which the rest of the
// program reaches them. Called once at launch, on the main thread, after the settings
// migration and before the application controller exists; what the features add to the hub,
// the status menu, the settings panes and the application goes into `hub`, `statusMenu`,
// `settings` and `direct`. Each feature it installs ignores a second install, so calling it
// again changes nothing.
namespace VGXDirectComposition {

void install(VGXHubFeatures& hub, VGXStatusMenuParts& statusMenu, VGXSettingsSections& settings,
             VGXDirectAvailability& direct);

}  // namespace VGXDirectComposition

}  // namespace vigilix
