#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

#include "managedkeys/managed_keys.h"
#include "triggers/sample_inputs.h"
#include "triggers/system_sample.h"
#include "triggers/trigger_configuration.h"
#include "triggers/trigger_reason.h"

namespace vigilix {

// Where a matched condition's reason goes among the other rules' reasons; the status menu lists
// them in this order.
enum class VGXConditionPlace {
  beforeThresholds,  // after the applications, before the network and CPU rules
  afterSchedule,     // after the schedule, before the disk rule
  // Not evaluated by the engine: a feature of the build adds the reason through the hub, and
  // the pane says where the feature comes with when the build has none.
  feature,
};

// One automatic rule that is a plain switch. Every reader takes its facts from the row: the
// stored rules' key, the reason and its text, what the sample must read, the engine's match, the
// pane's switch and the managed Boolean that turns it off. No field has a default and the table
// is compiled with missing initializers as errors, so a row that leaves a field out does not
// build.
struct VGXTriggerCondition {
  bool TriggerConfiguration::*rule;
  // Its key in the stored JSON rules; written where `rule` is declared.
  std::string_view storedKey;
  TriggerReason::Kind reason;
  const char* reasonText;  // localized with the comment "Trigger reason"
  // What the sample reads while the rule is on, and whether a sample matches; both empty for a
  // feature's condition.
  bool SampleInputs::*reads;
  bool (*matches)(const SystemSample& sample);
  VGXConditionPlace place;
  const char* paneTitle;
  const char* paneComment;
  // The label read to accessibility, under the same title; empty: the title serves.
  const char* paneAccessibilityComment;
  // The managed Boolean that forces the rule off (its policy row); nullptr: none.
  const char* disabledByKey;
};

#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wmissing-field-initializers"
// In the pane's order.
inline constexpr VGXTriggerCondition kTriggerConditions[] = {
    {.rule = &TriggerConfiguration::duringCalls,
     .storedKey = "duringCalls",
     .reason = TriggerReason::Kind::inCall,
     .reasonText = "During a call",
     .reads = &SampleInputs::calls,
     .matches = [](const SystemSample& s) { return s.isMicrophoneInUse || s.isCameraInUse; },
     .place = VGXConditionPlace::afterSchedule,
     .paneTitle = "During Calls",
     .paneComment = "Triggers conditions",
     .paneAccessibilityComment = "Triggers conditions accessibility label",
     .disabledByKey = nullptr},
    {.rule = &TriggerConfiguration::whileAudioPlaying,
     .storedKey = "whileAudioPlaying",
     .reason = TriggerReason::Kind::audioPlaying,
     .reasonText = "While audio is playing",
     .reads = &SampleInputs::audio,
     .matches = [](const SystemSample& s) { return s.isAudioPlaying; },
     .place = VGXConditionPlace::afterSchedule,
     .paneTitle = "While Audio Is Playing",
     .paneComment = "Triggers conditions",
     .paneAccessibilityComment = "Triggers conditions accessibility label",
     .disabledByKey = nullptr},
    {.rule = &TriggerConfiguration::whileTimeMachineBacksUp,
     .storedKey = "whileTimeMachineBacksUp",
     .reason = TriggerReason::Kind::timeMachine,
     .reasonText = "A backup is running",
     .reads = nullptr,
     .matches = nullptr,
     .place = VGXConditionPlace::feature,
     .paneTitle = "While a Backup Is Running",
     .paneComment = "Triggers conditions",
     .paneAccessibilityComment = "Triggers conditions accessibility label",
     .disabledByKey = kDisableTimeMachineTriggerKey},
    {.rule = &TriggerConfiguration::whenOnPowerAdapter,
     .storedKey = "whenOnPowerAdapter",
     .reason = TriggerReason::Kind::powerAdapter,
     .reasonText = "power adapter connected",
     .reads = &SampleInputs::power,
     .matches = [](const SystemSample& s) { return s.isOnPowerAdapter; },
     .place = VGXConditionPlace::beforeThresholds,
     .paneTitle = "Power Adapter Connected",
     .paneComment = "Triggers conditions",
     .paneAccessibilityComment = "",
     .disabledByKey = nullptr},
    {.rule = &TriggerConfiguration::whenExternalDisplayConnected,
     .storedKey = "whenExternalDisplayConnected",
     .reason = TriggerReason::Kind::externalDisplay,
     .reasonText = "external display connected",
     .reads = &SampleInputs::displays,
     .matches = [](const SystemSample& s) { return s.externalDisplayCount >= 1; },
     .place = VGXConditionPlace::beforeThresholds,
     .paneTitle = "External Display Connected",
     .paneComment = "Triggers conditions",
     .paneAccessibilityComment = "",
     .disabledByKey = nullptr},
};
#pragma GCC diagnostic pop

// The row whose reason is `reason`; nullptr for a reason no switch gives.
constexpr const VGXTriggerCondition* triggerCondition(TriggerReason::Kind reason) {
  for (const VGXTriggerCondition& row : kTriggerConditions) {
    if (row.reason == reason) return &row;
  }
  return nullptr;
}

namespace trigger_condition_rows {

// What a row must hold beyond being given: a key, a reason without payload and a text, a pane
// title, and the engine's reading exactly when the engine evaluates it; no rule, key or reason
// twice.
consteval bool rowsAreWhole() {
  constexpr std::size_t count = std::size(kTriggerConditions);
  for (std::size_t i = 0; i < count; ++i) {
    const VGXTriggerCondition& row = kTriggerConditions[i];
    if (row.rule == nullptr || row.storedKey.empty()) return false;
    if (TriggerReason::kindHasPayload(row.reason)) return false;
    if (std::string_view(row.reasonText).empty() || std::string_view(row.paneTitle).empty())
      return false;
    if (row.paneComment == nullptr || row.paneAccessibilityComment == nullptr) return false;
    const bool byEngine = row.place != VGXConditionPlace::feature;
    // The match is not compared here: GCC cannot take a function's address as a constant under
    // the undefined-behaviour sanitizer. The conditions' table test evaluates every row.
    if ((row.reads != nullptr) != byEngine) return false;
    for (std::size_t j = 0; j < i; ++j) {
      const VGXTriggerCondition& other = kTriggerConditions[j];
      if (other.rule == row.rule || other.storedKey == row.storedKey || other.reason == row.reason)
        return false;
    }
  }
  return true;
}
static_assert(rowsAreWhole(), "every trigger condition row names the facts its readers need");

}  // namespace trigger_condition_rows

}  // namespace vigilix
