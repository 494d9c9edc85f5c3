#pragma once

#include <cstdint>

#include "managedkeys/managed_keys.h"
#include "platform/defaults/user_defaults.h"

namespace vigilix {

// The menu-bar core's settings in the standard user defaults: their keys are in
// managedkeys/managed_keys.h, beside the policy's.

// The battery threshold registered for it, in percent, and the lowest the getter reports.
inline constexpr std::int64_t kDZLDefaultBatteryCapacityThreshold = 20;
inline constexpr double kDZLMinimumBatteryCapacityThreshold = 10.0;
inline constexpr double kDZLMaximumBatteryCapacityThreshold = 100.0;

// Named accessors of the core's settings. A missing Boolean reads as false and
// a missing number as 0 (registered defaults apply first). Setters write at
// once without synchronising and post nothing of their own.
namespace DZLKeys {

bool dzl_isActivatedOnLaunch(const platform::UserDefaults& defaults);
void setDzl_activateOnLaunch(platform::UserDefaults& defaults, bool value);

bool dzl_shouldAllowDisplaySleep(const platform::UserDefaults& defaults);
void setDzl_allowDisplaySleep(platform::UserDefaults& defaults, bool value);

bool dzl_isMenuBarIconHighlightDisabled(const platform::UserDefaults& defaults);
void setDzl_menuBarIconHighlightDisabled(platform::UserDefaults& defaults, bool value);

bool dzl_arePreReleaseUpdatesEnabled(const platform::UserDefaults& defaults);
void setDzl_preReleaseUpdatesEnabled(platform::UserDefaults& defaults, bool value);

bool dzl_isQuitOnTimerExpirationEnabled(const platform::UserDefaults& defaults);
void setDzl_quitOnTimerExpirationEnabled(platform::UserDefaults& defaults, bool value);

bool dzl_isActivateOnExternalDisplayConnectedEnabled(const platform::UserDefaults& defaults);
void setDzl_activateOnExternalDisplayConnectedEnabled(platform::UserDefaults& defaults, bool value);

bool dzl_isDeactivateOnUserSwitchEnabled(const platform::UserDefaults& defaults);
void setDzl_deactivateOnUserSwitchEnabled(platform::UserDefaults& defaults, bool value);

bool dzl_isBatteryCapacityThresholdEnabled(const platform::UserDefaults& defaults);
void setDzl_batteryCapacityThresholdEnabled(platform::UserDefaults& defaults, bool value);

bool dzl_isLowPowerModeMonitoringEnabled(const platform::UserDefaults& defaults);
void setDzl_lowPowerModeMonitoringEnabled(platform::UserDefaults& defaults, bool value);

bool dzl_clickToKeepAwake(const platform::UserDefaults& defaults);
void setDzl_clickToKeepAwake(platform::UserDefaults& defaults, bool value);

// The percent at which keep-awake stops on battery, for every reader of the setting: none, 0 or
// less, or not a number read as 20; any other value is raised to at least 10 and lowered to at
// most 100 (above that no charge would ever be enough). Stored in single precision. A value that
// is not finite, or too large for single precision, is refused and nothing is written (returns
// false).
double dzl_batteryCapacityThreshold(const platform::UserDefaults& defaults);
bool setDzl_batteryCapacityThreshold(platform::UserDefaults& defaults, double percent);
// That threshold as every surface shows it: a whole percent, rounded half away from zero; a
// value that is no number shows as 0.
int dzl_batteryCapacityThresholdPercent(double threshold);

// Whether keep-awake stops when the computer gets hot: the stored Boolean; true when absent or
// anything else.
bool vgx_stopWhenHot(const platform::UserDefaults& defaults);

// Seconds; 0 means indefinite. Stored as whole seconds, truncated towards
// zero. A value that is not finite or does not fit a 64-bit integer is
// refused and nothing is written (returns false).
double dzl_defaultTimeInterval(const platform::UserDefaults& defaults);
bool setDzl_defaultTimeInterval(platform::UserDefaults& defaults, double seconds);

}  // namespace DZLKeys
}  // namespace vigilix
