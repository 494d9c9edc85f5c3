#include "triggers/sample_inputs.h"

#include <algorithm>

#include "platform/base/text.h"
#include "triggers/trigger_conditions.h"

namespace vigilix {

namespace {

// Only an application rule that counts while its application is in front looks at the front.
bool needsFrontmost(const TriggerConfiguration& configuration) {
  return std::ranges::any_of(configuration.appBundleIdentifiers, [&](const std::string& app) {
    return std::ranges::any_of(
        configuration.frontmostOnlyBundleIdentifiers,
        [&](const std::string& front) { return platform::equalsIgnoringCase(app, front); });
  });
}

}  // namespace

SampleInputs SampleInputs::all() {
  return {.applications = true,
          .frontmost = true,
          .power = true,
          .displays = true,
          .network = true,
          .cpu = true,
          .wifi = true,
          .calls = true,
          .audio = true,
          .disks = true};
}

SampleInputs SampleInputs::forConfiguration(const TriggerConfiguration& configuration) {
  if (!configuration.isEnabled) return {};
  SampleInputs inputs;
  inputs.applications = !configuration.appBundleIdentifiers.empty();
  inputs.frontmost = needsFrontmost(configuration);
  inputs.power = configuration.onlyWhileOnPower;
  inputs.network = configuration.networkThresholdBytesPerSecond.has_value();
  inputs.cpu = configuration.cpuThresholdPercent.has_value();
  inputs.wifi = !configuration.wifiNetworkNames.empty();
  inputs.disks = configuration.diskThresholdBytesPerSecond.has_value();
  // The switches' conditions read what their rows name.
  for (const VGXTriggerCondition& row : kTriggerConditions) {
    if (row.reads && configuration.*row.rule) inputs.*row.reads = true;
  }
  return inputs;
}

}  // namespace vigilix
