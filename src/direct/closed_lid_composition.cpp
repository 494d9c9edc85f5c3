#include "direct/closed_lid_composition.h"

#include <unistd.h>

#include "closedlid/closed_lid_dialogs.h"
#include "closedlid/closed_lid_install_facts.h"
#include "closedlid/closed_lid_menu_item.h"
#include "closedlid/closed_lid_settings.h"
#include "closedlid/closed_lid_settings_section.h"
#include "health/app_notification_names.h"
#include "health/protection_verifier.h"
#include "health/session_notifications.h"
#include "keepawake/health_registry.h"
#include "platform/base/shared_instances.h"
#include "platform/power/thermal_state.h"
#include "platform/runloop/clock.h"
#include "policy/policy_gate.h"
#include "policy/policy_observable.h"
#include "statusmenu/status_menu.h"

#ifndef VIGILIX_CLOSED_LID_FLAG
#define VIGILIX_CLOSED_LID_FLAG "yes"
#endif

namespace vigilix::VGXClosedLidComposition {

namespace {

namespace Keys = VGXClosedLidKeys;
namespace Facts = VGXClosedLidInstallFacts;

VGXClosedLidInputs liveInputs(const std::weak_ptr<VGXTriggerBridge>& hub) {
  VGXClosedLidInputs in;
  in.featureEnabled = [] { return VGXLidModel::featureFlagEnabled(VIGILIX_CLOSED_LID_FLAG); };
  // Only the direct build composes it.
  in.isStoreBuild = [] { return false; };
  in.missingServices = Facts::missingServices;
  in.policyDisabled = [] {
    return VGXPolicyRuntime::enforcedBool(platform::UserDefaults::standard(), Keys::disableByPolicy)
        .value_or(false);
  };
  in.installedInPlace = Facts::runsFromInstalledPath;
  in.guardJobFilePresent = Facts::guardJobFilePresent;
  in.effectiveAwake = [hub] {
    const auto bridge = hub.lock();
    return bridge && bridge->isAwake();
  };
  in.isManualSession = [hub] {
    const auto bridge = hub.lock();
    return bridge && bridge->isManualSession();
  };
  in.safety = [](int floor) {
    const platform::ThermalState level = currentThermalLevel();
    return safety(
        level == platform::ThermalState::Serious || level == platform::ThermalState::Critical,
        samplePowerSource(), floor);
  };
  in.hashGuardBinary = Facts::installedGuardHash;
  in.nowNanoseconds = [] { return platform::Clock::current().continuousNanoseconds(); };
  in.uid = static_cast<std::uint32_t>(::getuid());
  return in;
}

VGXClosedLidEffects liveEffects(const std::weak_ptr<VGXTriggerBridge>& hub) {
  VGXClosedLidEffects out;
  out.endManualSession = [hub] {
    if (auto bridge = hub.lock()) bridge->endManualSession();
  };
  out.postLatched = [](ClosedLidLatchCause cause) {
    VGXSessionNotifications::shared().postClosedLidLatched(cause);
  };
  out.postLidOpened = [] { VGXSessionNotifications::shared().postLidOpened(); };
  out.confirmEnabling = VGXClosedLidDialogs::confirmEnabling;
  out.offerRemovalRetry = VGXClosedLidDialogs::offerRemovalRetry;
  out.changed = [] { VGXProtectionVerifier::shared().inputsDidChange(); };
  return out;
}

// The feature of the running program, made by the first install.
struct Installed {
  std::shared_ptr<VGXClosedLidFeature> feature;
};
constinit platform::SharedInstance<Installed> installed;

// Every seam holds the feature weakly: once it is gone they do nothing.
void fillSeams(const std::shared_ptr<VGXClosedLidFeature>& feature, VGXHubFeatures& hubFeatures,
               VGXProtectionVerifierProviders& providers, VGXStatusMenuParts& statusMenu,
               VGXSettingsSections& settings) {
  std::weak_ptr<VGXClosedLidFeature> weak = feature;
  auto with = [weak](auto use, auto otherwise) {
    auto self = weak.lock();
    return self ? use(*self) : otherwise;
  };
  providers.closedLidLimit = [with] {
    return with([](VGXClosedLidFeature& f) { return limitReached(f.client().snapshot().status); },
                false);
  };
  providers.closedLidClearFailed = [with] {
    return with([](VGXClosedLidFeature& f) { return f.controller().clearFailed(); }, false);
  };
  providers.closedLidArmed = [with] {
    return with([](VGXClosedLidFeature& f) { return f.controller().lastArmed(); }, false);
  };
  providers.closedLidHeldFresh = [with] {
    return with([](VGXClosedLidFeature& f) { return f.controller().heldFresh(); },
                std::optional<bool>());
  };
  hubFeatures.manualSessionStartHook = [weak] {
    if (auto self = weak.lock()) self->controller().manualSessionStarting();
  };
  statusMenu.extraItemsHook = [weak](platform::Menu& menu) {
    auto self = weak.lock();
    if (!self) return;
    auto item = makeClosedLidMenuItem(self->controller().menuItem(), [weak] {
      if (auto feature = weak.lock()) feature->controller().toggleFromMenu();
    });
    if (item) menu.addItem(item);
  };
  statusMenu.signatureHook = [with] {
    return with([](VGXClosedLidFeature& f) { return f.controller().menuSignature(); },
                std::string());
  };
  settings.closedLid = [weak]() -> std::shared_ptr<platform::View> {
    auto self = weak.lock();
    if (!self) return nullptr;
    return VGXClosedLidSettingsSection::make(
        self->controller(), platform::UserDefaults::standard(),
        {.askForApprovalAgain =
             [weak] {
               if (auto feature = weak.lock()) feature->helper().requestApproval();
             },
         .confirmRemoval = VGXClosedLidDialogs::confirmRemoval});
  };
  VGXHealthRegistry::registerProvider([with] {
    return with([](VGXClosedLidFeature& f) { return f.controller().healthLines(); },
                std::vector<VGXHealthLine>());
  });
}

}  // namespace

std::shared_ptr<VGXClosedLidFeature> existing() {
  const auto made = installed.existing();
  return made ? made->feature : nullptr;
}

void install(VGXHubFeatures& hubFeatures, const std::weak_ptr<VGXTriggerBridge>& hub,
             VGXProtectionVerifierProviders& providers, VGXStatusMenuParts& statusMenu,
             VGXSettingsSections& settings) {
  std::shared_ptr<VGXClosedLidFeature>& feature = installed.get().feature;
  if (!feature) {
    feature = VGXClosedLidFeature::make(platform::UserDefaults::standard(), liveClosedLidParts(),
                                        liveInputs(hub), liveEffects(hub));
  }
  if (!feature->isInstalled()) fillSeams(feature, hubFeatures, providers, statusMenu, settings);
  feature->install(
      {kVGXPolicyDidChangeNotification},
      {kVGXAwakeStateDidChangeNotification, platform::kThermalStateDidChangeNotification});
}

VGXClosedLidSafety safety(bool hot, const VGXBatterySample& battery, int batteryFloorPercent) {
  if (hot) return VGXClosedLidSafety::hot;
  if (!battery.hasBattery || !battery.onBatteryPower) return VGXClosedLidSafety::safe;
  if (battery.percent < 0) return VGXClosedLidSafety::batteryUnreadable;
  return battery.percent >= batteryFloorPercent ? VGXClosedLidSafety::safe
                                                : VGXClosedLidSafety::batteryBelowFloor;
}

bool limitReached(const std::optional<VGXGuardStatus>& status) {
  return status &&
         (status->latch == VGXGuardLatch::batteryCap || status->latch == VGXGuardLatch::totalCap);
}

}  // namespace vigilix::VGXClosedLidComposition
