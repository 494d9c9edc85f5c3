#pragma once

// The keys of every setting an administrator can force, each written once: its owner reads and
// writes the setting by the name below, and the policy table's row names the same constant.
// Grouped by owner; a new forcible setting adds its key here and its row to the policy table.

namespace vigilix {

// The menu-bar core's settings (core/dzl_keys.h).
inline constexpr const char* kDZLActivateOnLaunchKey = "run.tarvo.vigilix.ActivateOnLaunch";
inline constexpr const char* kDZLAllowDisplaySleepKey = "run.tarvo.vigilix.AllowDisplaySleep";
inline constexpr const char* kDZLMenuBarIconHighlightDisabledKey =
    "run.tarvo.vigilix.MenuBarIconHighlightDisabled";
inline constexpr const char* kDZLPreReleaseUpdatesEnabledKey =
    "run.tarvo.vigilix.PreReleaseUpdatesEnabled";
inline constexpr const char* kDZLQuitOnTimerExpirationEnabledKey =
    "run.tarvo.vigilix.IsQuitOnTimerExpirationEnabled";
inline constexpr const char* kDZLActivateOnExternalDisplayConnectedEnabledKey =
    "run.tarvo.vigilix.ActivateOnExternalDisplayConnectedEnabled";
inline constexpr const char* kDZLDeactivateOnUserSwitchEnabledKey =
    "run.tarvo.vigilix.DeactivateOnUserSwitchEnabled";
inline constexpr const char* kDZLBatteryCapacityThresholdEnabledKey =
    "run.tarvo.vigilix.BatteryCapacityThresholdEnabled";
inline constexpr const char* kDZLLowPowerModeMonitoringEnabledKey =
    "run.tarvo.vigilix.LowPowerModeMonitoringEnabled";
inline constexpr const char* kDZLClickToKeepAwakeKey = "run.tarvo.vigilix.ClickToKeepAwake";
inline constexpr const char* kDZLBatteryCapacityThresholdKey =
    "run.tarvo.vigilix.BatteryCapacityThreshold";
inline constexpr const char* kDZLTimeIntervalKey = "run.tarvo.vigilix.TimeInterval";
inline constexpr const char* kDZLShowTimeLeftInMenuBarKey =
    "run.tarvo.vigilix.ShowTimeLeftInMenuBar";
inline constexpr const char* kVGXStopWhenHotKey = "VGXStopWhenHot";
inline constexpr const char* kVGXRestartTimerOnActivityKey = "VGXRestartTimerOnActivity";
// A former setting, only moved to the login item and then removed (core/dzl_launch_at_login.h).
inline constexpr const char* kDZLLaunchAtLoginKey = "run.tarvo.vigilix.LaunchAtLogin";

// The trigger rules and watches (hub/trigger_configuration_store.h, triggers/watch_store.h).
inline constexpr const char* kTriggersDefaultsKey = "run.tarvo.vigilix.Triggers";
// The managed Boolean that turns the backup rule (`whileTimeMachineBacksUp`) off.
inline constexpr const char* kDisableTimeMachineTriggerKey = "VGXDisableTimeMachineTrigger";
inline constexpr const char* kSavedWatchesKey = "run.tarvo.vigilix.SavedWatches";
// Written by an earlier version; read, never written or removed.
inline constexpr const char* kLegacyWatchesKey = "run.tarvo.vigilix.Watches";
inline constexpr const char* kLegacyWatchBookmarksKey = "run.tarvo.vigilix.WatchBookmarks";
// Set once the external-display rule of an earlier version has been moved (hub/trigger_bridge.cpp).
inline constexpr const char* kDidMigrateExternalDisplayKey =
    "run.tarvo.vigilix.DidMigrateExternalDisplayTrigger";

// The keep-awake state machine (keepawake/persistent_state.h, keepawake/focus_mode.h).
inline constexpr const char* kAwakeStateKey = "run.tarvo.vigilix.AwakeState";
inline constexpr const char* kFocusModeDefaultsKey = "run.tarvo.vigilix.FocusMode";

// The controls' shared state (controls/control_state.h).
inline constexpr const char* kControlStateKey = "run.tarvo.vigilix.ControlState";
inline constexpr const char* kControlRequestKey = "run.tarvo.vigilix.ControlRequest";

// The menu and its windows (menubar/, health/, settings/).
inline constexpr const char* kDZLDurationsKey = "run.tarvo.vigilix.Durations";
inline constexpr const char* kGlobalShortcutDefaultsKey = "run.tarvo.vigilix.GlobalShortcut";
inline constexpr const char* kVGXNotifyOnAwakeStateChangeKey =
    "run.tarvo.vigilix.NotifyOnAwakeStateChange";
// Set once the user has answered the welcome.
inline constexpr const char* kDZLDidShowWelcomeKey = "run.tarvo.vigilix.DidShowWelcome";
inline constexpr const char* kVGXLastSettingsPaneKey = "run.tarvo.vigilix.LastSettingsPane";

// The coding-agent holds (agents/agent_hold_controller.h).
inline constexpr const char* kDisableAgentHooksKey = "VGXDisableAgentHooks";

// Chat presence (direct/presence/presence_feature.h).
namespace VGXPresence {
inline constexpr const char* kDisableChatPresence = "VGXDisableChatPresence";
}  // namespace VGXPresence

// Closed-lid mode (closedlid/closed_lid_settings.h).
namespace VGXClosedLidKeys {
inline constexpr const char* batteryFloor = "VGXClosedLidBatteryFloor";
inline constexpr const char* batteryCapHours = "VGXClosedLidBatteryCapHours";
inline constexpr const char* disableByPolicy = "VGXDisableClosedLidMode";
}  // namespace VGXClosedLidKeys

}  // namespace vigilix
