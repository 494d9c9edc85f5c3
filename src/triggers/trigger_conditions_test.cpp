#include "triggers/trigger_conditions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "policy/policy_table.h"
#include "triggers/trigger_engine.h"

namespace vigilix {
namespace {

using C = TriggerConfiguration;
using Reasons = std::vector<TriggerReason>;

// Each switch on alone: a sample it matches gives its reason and a neutral one none, the sampler
// is asked only for what it reads, and off it gives nothing. A feature's condition gives no reason
// from the engine, whatever the machine does.
TEST(TriggerConditionsTest, EachSwitchMatchesItsSampleAndReadsOnlyItsInput) {
  using Sample = SystemSample;
  struct Row {
    const char* name;
    bool C::*rule;
    void (*match)(Sample&);
    std::optional<TriggerReason> reason;
    SampleInputs reads;
  };
  // clang-format off
  const Row rows[] = {
      {"the power adapter", &C::whenOnPowerAdapter, [](Sample& s) { s.isOnPowerAdapter = true; },
       TriggerReason::powerAdapter(), {.power = true}},
      {"one external display", &C::whenExternalDisplayConnected,
       [](Sample& s) { s.externalDisplayCount = 1; }, TriggerReason::externalDisplay(),
       {.displays = true}},
      {"a call on the microphone", &C::duringCalls, [](Sample& s) { s.isMicrophoneInUse = true; },
       TriggerReason::inCall(), {.calls = true}},
      {"a call on the camera", &C::duringCalls, [](Sample& s) { s.isCameraInUse = true; },
       TriggerReason::inCall(), {.calls = true}},
      {"audio playing", &C::whileAudioPlaying, [](Sample& s) { s.isAudioPlaying = true; },
       TriggerReason::audioPlaying(), {.audio = true}},
      {"a backup: the feature's reason", &C::whileTimeMachineBacksUp,
       [](Sample& s) {
         s.isOnPowerAdapter = s.isMicrophoneInUse = s.isCameraInUse = s.isAudioPlaying = true;
         s.externalDisplayCount = 3;
       },
       std::nullopt, {}},
  };
  // clang-format on
  const platform::Calendar calendar(platform::TimeZone::utc(), platform::Locale("en_US"));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    C configuration;
    configuration.isEnabled = true;
    configuration.*row.rule = true;
    TriggerEngine engine(configuration, calendar);
    Sample sample;
    EXPECT_EQ(engine.evaluate(sample), TriggerDecision{});
    row.match(sample);
    EXPECT_EQ(engine.evaluate(sample).reasons, row.reason ? Reasons{*row.reason} : Reasons{});
    EXPECT_EQ(SampleInputs::forConfiguration(configuration), row.reads);
    configuration.*row.rule = false;
    engine.setConfiguration(configuration);
    EXPECT_EQ(engine.evaluate(sample), TriggerDecision{});
  }
  // A row added to the table gets its cases here.
  for (const VGXTriggerCondition& condition : kTriggerConditions) {
    SCOPED_TRACE(std::string(condition.storedKey));
    EXPECT_TRUE(
        std::ranges::any_of(rows, [&](const Row& row) { return row.rule == condition.rule; }));
  }
}

// The managed rules' summary names every key an administrator may write.
TEST(TriggerConditionsTest, TheManagedSummaryNamesEveryStoredKey) {
  const VGXPolicyKey* triggers = VGXPolicy::key(kTriggersDefaultsKey);
  ASSERT_NE(triggers, nullptr);
  for (const VGXTriggerCondition& condition : kTriggerConditions) {
    SCOPED_TRACE(std::string(condition.storedKey));
    EXPECT_NE(triggers->summary.find(condition.storedKey), std::string::npos);
  }
}

}  // namespace
}  // namespace vigilix
