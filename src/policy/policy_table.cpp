#include "policy/policy_table.h"

#include "managedkeys/managed_keys.h"

namespace vigilix::VGXPolicy {

namespace {

using Type = VGXPolicyValueType;
using Strictness = VGXPolicyStrictness;

std::vector<VGXPolicyKey> buildTable() {
  return {
      {kDZLActivateOnLaunchKey, Type::Bool, Strictness::None,
       "Start keeping awake when the app launches; default false."},
      {kDZLAllowDisplaySleepKey, Type::Bool, Strictness::TrueIsStricter,
       "Allow the display to sleep; default true."},
      {kDZLMenuBarIconHighlightDisabledKey, Type::Bool, Strictness::None,
       "Disable menu bar icon highlighting."},
      {kDZLPreReleaseUpdatesEnabledKey, Type::Bool, Strictness::None,
       "Include prerelease app updates."},
      {kDZLQuitOnTimerExpirationEnabledKey, Type::Bool, Strictness::None,
       "Quit when a timed session expires."},
      {kDZLActivateOnExternalDisplayConnectedEnabledKey, Type::Bool, Strictness::None,
       "Legacy external display activation preference."},
      {kDZLDeactivateOnUserSwitchEnabledKey, Type::Bool, Strictness::TrueIsStricter,
       "End the manual session on user switch."},
      {kDZLBatteryCapacityThresholdEnabledKey, Type::Bool, Strictness::TrueIsStricter,
       "Enable battery protection; default false."},
      {kDZLLowPowerModeMonitoringEnabledKey, Type::Bool, Strictness::TrueIsStricter,
       "Stop keeping awake in Low Power Mode."},
      {kDZLClickToKeepAwakeKey, Type::Bool, Strictness::None,
       "Click the menu bar icon to toggle keep-awake."},
      {kDZLBatteryCapacityThresholdKey, Type::Double, Strictness::HigherIsStricter,
       "Battery protection floor in percent; minimum 10, default 20."},
      {kTriggersDefaultsKey, Type::Data, Strictness::None,
       "Whole JSON trigger configuration: isEnabled, appBundleIdentifiers, "
       "frontmostOnlyBundleIdentifiers, whenOnPowerAdapter, whenExternalDisplayConnected, "
       "networkThresholdBytesPerSecond, cpuThresholdPercent, wifiNetworkNames, schedule "
       "(weekdays, startMinute, endMinute), sustainSeconds, duringCalls, whileAudioPlaying, "
       "diskThresholdBytesPerSecond, onlyWhileOnPower, whileTimeMachineBacksUp. Also accepts a "
       "JSON string."},
      {kAwakeStateKey, Type::Data, Strictness::None,
       "JSON manual session and automation pause state."},
      {kDZLDidShowWelcomeKey, Type::Bool, Strictness::None, "Whether onboarding has been shown."},
      {kVGXLastSettingsPaneKey, Type::String, Strictness::None, "Last selected settings pane."},
      {kVGXNotifyOnAwakeStateChangeKey, Type::Bool, Strictness::None,
       "Notify when keep-awake changes."},
      {kDZLShowTimeLeftInMenuBarKey, Type::Bool, Strictness::None,
       "Show remaining duration in the menu bar; default true."},
      {kGlobalShortcutDefaultsKey, Type::Data, Strictness::None,
       "Property-list dictionary containing the global shortcut key code and modifiers."},
      {kDidMigrateExternalDisplayKey, Type::Bool, Strictness::None,
       "Legacy external display migration marker."},
      {kLegacyWatchesKey, Type::Data, Strictness::None,
       "Legacy JSON watch configuration; retained during migration."},
      {kLegacyWatchBookmarksKey, Type::Data, Strictness::None,
       "Legacy property-list dictionary of watch IDs to security-scoped bookmark data."},
      {kSavedWatchesKey, Type::Data, Strictness::None,
       "JSON saved watch IDs, labels, bookmarks and active, suspended or stopped state."},
      {kFocusModeDefaultsKey, Type::String, Strictness::None, "Focus filter mode."},
      {kDZLTimeIntervalKey, Type::Int, Strictness::None,
       "Default manual duration in seconds; zero means indefinite."},
      {kControlStateKey, Type::Data, Strictness::None, "App-group JSON Control Center state."},
      {kControlRequestKey, Type::Data, Strictness::None,
       "App-group property-list dictionary of a requested toggle and timestamp."},
      {kDZLLaunchAtLoginKey, Type::Bool, Strictness::None, "Legacy login-item preference."},
      {kDZLDurationsKey, Type::Data, Strictness::None, "Saved duration choices."},
      {VGXClosedLidKeys::disableByPolicy, Type::Bool, Strictness::TrueIsStricter,
       "Disable closed-lid mode."},
      {VGXClosedLidKeys::batteryFloor, Type::Int, Strictness::HigherIsStricter,
       "Closed-lid battery floor, 20\u201360 percent."},
      {VGXClosedLidKeys::batteryCapHours, Type::Int, Strictness::LowerIsStricter,
       "Closed-lid battery exposure cap, 1\u20136 hours."},
      {VGXPresence::kDisableChatPresence, Type::Bool, Strictness::TrueIsStricter,
       "Disable chat presence."},
      {kDisableAgentHooksKey, Type::Bool, Strictness::TrueIsStricter,
       "Disable agent hooks and holds."},
      {kDisableTimeMachineTriggerKey, Type::Bool, Strictness::TrueIsStricter,
       "Disable the backup trigger."},
      {kVGXStopWhenHotKey, Type::Bool, Strictness::TrueIsStricter,
       "Stop when thermal state is serious or critical; default true."},
      {kVGXRestartTimerOnActivityKey, Type::Bool, Strictness::None,
       "Restart duration timers on real user activity; default false."},
  };
}

}  // namespace

const std::vector<VGXPolicyKey>& keys() {
  static const std::vector<VGXPolicyKey> table = buildTable();
  return table;
}

const VGXPolicyKey* key(std::string_view named) {
  for (const VGXPolicyKey& row : keys()) {
    if (row.name == named) return &row;
  }
  return nullptr;
}

}  // namespace vigilix::VGXPolicy
