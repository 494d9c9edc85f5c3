#pragma once

#include <memory>

namespace vigilix {

class VGXTriggerBridge;
struct VGXHubFeatures;
struct VGXProtectionVerifierProviders;
struct VGXStatusMenuParts;
struct VGXSettingsSections;
struct VGXDirectAvailability;

// Installs the direct build's features and fills the seams through which the rest of the
// program reaches them. Called once at launch, on the main thread, after the settings
// migration and before the application controller exists. The features reach `hub`, held
// weakly; what they add to the hub, the protection verifier, the status menu, the settings
// panes and the application goes into `hubFeatures`, `verifier`, `statusMenu`, `settings` and
// `direct`. Each feature it installs ignores a second install, so calling it again changes
// nothing.
namespace VGXDirectComposition {

void install(VGXHubFeatures& hubFeatures, const std::weak_ptr<VGXTriggerBridge>& hub,
             VGXProtectionVerifierProviders& verifier, VGXStatusMenuParts& statusMenu,
             VGXSettingsSections& settings, VGXDirectAvailability& direct);

}  // namespace VGXDirectComposition

}  // namespace vigilix
