#include "platform/base/test_settings.h"

#include <gtest/gtest.h>

#include <optional>

#include "testing/scoped_environment.h"

namespace vigilix::platform {
namespace {

TEST(TestSettingsTest, OnlyAPositiveNumberOfSecondsInTheSettingsOwnVariableCounts) {
  struct Row {
    const char* name;
    TestSetting setting;
    const char* variable;
    const char* value;  // nullptr: unset
    std::optional<double> seconds;
  };
  const Row rows[] = {
      {"unset", TestSetting::guardLease, "VIGILIX_TEST_GUARD_LEASE", nullptr, std::nullopt},
      {"whole", TestSetting::guardLease, "VIGILIX_TEST_GUARD_LEASE", "5", 5.0},
      {"fraction", TestSetting::thermalPoll, "VIGILIX_TEST_THERMAL_POLL", "0.5", 0.5},
      {"cool-down", TestSetting::heatCoolDown, "VIGILIX_TEST_HEAT_COOL_DOWN", "7", 7.0},
      {"power poll", TestSetting::powerPoll, "VIGILIX_TEST_POWER_POLL", "1", 1.0},
      {"hold sweep", TestSetting::holdSweep, "VIGILIX_TEST_HOLD_SWEEP", "1", 1.0},
      {"another setting's variable", TestSetting::heatCoolDown, "VIGILIX_TEST_GUARD_LEASE", "7",
       std::nullopt},
      {"zero", TestSetting::guardLease, "VIGILIX_TEST_GUARD_LEASE", "0", std::nullopt},
      {"trailing text", TestSetting::guardLease, "VIGILIX_TEST_GUARD_LEASE", "5s", std::nullopt},
      {"not a number", TestSetting::guardLease, "VIGILIX_TEST_GUARD_LEASE", "nan", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::ScopedEnvironment variable(row.variable, row.value);
    EXPECT_EQ(testSeconds(row.setting), row.seconds);
  }
}

}  // namespace
}  // namespace vigilix::platform
