#include "core/dzl_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/dzl_version.h"
#include "testing/test_platform.h"
#include "testing/test_user_defaults.h"

namespace vigilix {
namespace {

class DZLKeysTest : public ::testing::Test {
 protected:
  testing::TestPlatform platform;
  testing::TestUserDefaults defaults;
};

TEST_F(DZLKeysTest, BooleansReadFalseWhenMissingAndRoundTripUnderTheirKeys) {
  struct Accessor {
    const char* key;
    bool (*get)(const platform::UserDefaults&);
    void (*set)(platform::UserDefaults&, bool);
  };
  const Accessor accessors[] = {
      {"run.tarvo.vigilix.ActivateOnLaunch", DZLKeys::dzl_isActivatedOnLaunch,
       DZLKeys::setDzl_activateOnLaunch},
      {"run.tarvo.vigilix.AllowDisplaySleep", DZLKeys::dzl_shouldAllowDisplaySleep,
       DZLKeys::setDzl_allowDisplaySleep},
      {"run.tarvo.vigilix.MenuBarIconHighlightDisabled",
       DZLKeys::dzl_isMenuBarIconHighlightDisabled, DZLKeys::setDzl_menuBarIconHighlightDisabled},
      {"run.tarvo.vigilix.PreReleaseUpdatesEnabled", DZLKeys::dzl_arePreReleaseUpdatesEnabled,
       DZLKeys::setDzl_preReleaseUpdatesEnabled},
      {"run.tarvo.vigilix.IsQuitOnTimerExpirationEnabled",
       DZLKeys::dzl_isQuitOnTimerExpirationEnabled, DZLKeys::setDzl_quitOnTimerExpirationEnabled},
      {"run.tarvo.vigilix.ActivateOnExternalDisplayConnectedEnabled",
       DZLKeys::dzl_isActivateOnExternalDisplayConnectedEnabled,
       DZLKeys::setDzl_activateOnExternalDisplayConnectedEnabled},
      {"run.tarvo.vigilix.DeactivateOnUserSwitchEnabled",
       DZLKeys::dzl_isDeactivateOnUserSwitchEnabled, DZLKeys::setDzl_deactivateOnUserSwitchEnabled},
      {"run.tarvo.vigilix.BatteryCapacityThresholdEnabled",
       DZLKeys::dzl_isBatteryCapacityThresholdEnabled,
       DZLKeys::setDzl_batteryCapacityThresholdEnabled},
      {"run.tarvo.vigilix.LowPowerModeMonitoringEnabled",
       DZLKeys::dzl_isLowPowerModeMonitoringEnabled, DZLKeys::setDzl_lowPowerModeMonitoringEnabled},
      {"run.tarvo.vigilix.ClickToKeepAwake", DZLKeys::dzl_clickToKeepAwake,
       DZLKeys::setDzl_clickToKeepAwake},
  };
  for (const auto& accessor : accessors) {
    SCOPED_TRACE(accessor.key);
    EXPECT_FALSE(accessor.get(defaults));
    accessor.set(defaults, true);
    EXPECT_EQ(defaults.userValue(accessor.key), platform::PropertyValue(true));
    EXPECT_TRUE(accessor.get(defaults));
    accessor.set(defaults, false);
    EXPECT_FALSE(accessor.get(defaults));
    // A profile's number reads as the platform reads it: 0 false, else true.
    const std::pair<platform::PropertyValue, bool> readings[] = {
        {1, true}, {0, false}, {-2, true}, {0.0, false}, {"YES", false}};
    for (const auto& [stored, expected] : readings) {
      SCOPED_TRACE(platform::debugDescription(stored));
      defaults.setForced(accessor.key, stored);
      EXPECT_EQ(accessor.get(defaults), expected);
      defaults.set(accessor.key, stored);
      defaults.removeForced(accessor.key);
      EXPECT_EQ(accessor.get(defaults), expected);
    }
  }
  // A registered default applies.
  defaults.remove(kDZLAllowDisplaySleepKey);
  defaults.registerDefaults({{kDZLAllowDisplaySleepKey, true}});
  EXPECT_TRUE(DZLKeys::dzl_shouldAllowDisplaySleep(defaults));
}

TEST_F(DZLKeysTest, BatteryThresholdIsTwentyUnlessSetAboveZeroAndBetweenTenAndAHundred) {
  struct Row {
    const char* name;
    std::optional<platform::PropertyValue> stored;
    double threshold;
  };
  const Row rows[] = {
      {"absent", std::nullopt, 20},
      {"zero", platform::PropertyValue(0.0), 20},
      {"negative", platform::PropertyValue(-5.0), 20},
      {"not a number", platform::PropertyValue(std::nan("")), 20},
      {"five", platform::PropertyValue(5.0), 10},
      {"twenty-five", platform::PropertyValue(25.0), 25},
      {"forty, an integer", platform::PropertyValue(std::int64_t{40}), 40},
      {"a hundred and a half", platform::PropertyValue(100.5), 100},
      {"a hundred and fifty", platform::PropertyValue(150.0), 100},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::storeOrRemove(defaults, kDZLBatteryCapacityThresholdKey, row.stored);
    EXPECT_EQ(DZLKeys::dzl_batteryCapacityThreshold(defaults), row.threshold);
  }
}

TEST_F(DZLKeysTest, BatteryThresholdIsStoredInSinglePrecisionAndRefusesNonFinite) {
  EXPECT_TRUE(DZLKeys::setDzl_batteryCapacityThreshold(defaults, 33.3));
  EXPECT_EQ(defaults.userValue(kDZLBatteryCapacityThresholdKey),
            platform::PropertyValue(static_cast<double>(33.3f)));
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
    EXPECT_FALSE(DZLKeys::setDzl_batteryCapacityThreshold(defaults, bad));
  }
  EXPECT_EQ(defaults.userValue(kDZLBatteryCapacityThresholdKey),
            platform::PropertyValue(static_cast<double>(33.3f)));
}

TEST_F(DZLKeysTest, DefaultTimeIntervalIsWholeSecondsTruncatedTowardsZeroWithinAnInteger) {
  EXPECT_EQ(DZLKeys::dzl_defaultTimeInterval(defaults), 0.0) << "missing means indefinite";
  EXPECT_TRUE(DZLKeys::setDzl_defaultTimeInterval(defaults, 1799.9));
  EXPECT_EQ(defaults.userValue(kDZLTimeIntervalKey), platform::PropertyValue(std::int64_t{1799}));
  EXPECT_EQ(DZLKeys::dzl_defaultTimeInterval(defaults), 1799.0);
  EXPECT_TRUE(DZLKeys::setDzl_defaultTimeInterval(defaults, -0.5));
  EXPECT_EQ(DZLKeys::dzl_defaultTimeInterval(defaults), 0.0);

  // Stored as a real, it reads as whole seconds.
  defaults.set(kDZLTimeIntervalKey, 1800.5);
  EXPECT_EQ(DZLKeys::dzl_defaultTimeInterval(defaults), 1800.0) << "not indefinite";
  defaults.set(kDZLTimeIntervalKey, std::numeric_limits<double>::infinity());
  EXPECT_EQ(DZLKeys::dzl_defaultTimeInterval(defaults), 0.0);
  defaults.set(kDZLTimeIntervalKey, "600");
  EXPECT_EQ(DZLKeys::dzl_defaultTimeInterval(defaults), 0.0) << "text is no number";

  // What an integer cannot hold is refused.
  ASSERT_TRUE(DZLKeys::setDzl_defaultTimeInterval(defaults, 3600));
  for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity(), 1e19, -1e19}) {
    EXPECT_FALSE(DZLKeys::setDzl_defaultTimeInterval(defaults, bad)) << bad;
  }
  EXPECT_EQ(DZLKeys::dzl_defaultTimeInterval(defaults), 3600.0);
}

TEST(DZLVersionTest, ReadsTheInformationDictionaryAndGivesNoneForMissingOrNonText) {
  const platform::PropertyDictionary info{
      {"CFBundleShortVersionString", "2.4.1"},
      {"CFBundleVersion", "812"},
      {"NSHumanReadableCopyright", "Copyright 2026"},
  };
  EXPECT_EQ(DZLVersion::dzl_shortVersionString(info), "2.4.1");
  EXPECT_EQ(DZLVersion::dzl_buildVersionString(info), "812");
  EXPECT_EQ(DZLVersion::dzl_fullVersionString(info), "2.4.1 (812)");
  EXPECT_EQ(DZLVersion::dzl_localizedCopyrightString(info), "Copyright 2026");
  // Missing or non-text entries give none.
  const platform::PropertyDictionary numbers{{"CFBundleVersion", std::int64_t{812}}};
  EXPECT_EQ(DZLVersion::dzl_shortVersionString(numbers), std::nullopt);
  EXPECT_EQ(DZLVersion::dzl_buildVersionString(numbers), std::nullopt);
  EXPECT_EQ(DZLVersion::dzl_fullVersionString(numbers), " ()");
  EXPECT_EQ(DZLVersion::dzl_localizedCopyrightString({}), std::nullopt);
}

}  // namespace
}  // namespace vigilix
