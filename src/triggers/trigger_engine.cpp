#include "triggers/trigger_engine.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/base/text.h"
#include "triggers/trigger_conditions.h"

namespace vigilix {

using platform::equalsIgnoringCase;

namespace {

// The reasons of the switched-on conditions of one place that the sample matches, in table order.
void addConditions(VGXConditionPlace place, const TriggerConfiguration& config,
                   const SystemSample& sample, std::vector<TriggerReason>& reasons) {
  for (const VGXTriggerCondition& row : kTriggerConditions) {
    if (row.place == place && config.*row.rule && row.matches(sample))
      reasons.push_back(TriggerReason::withoutPayload(row.reason));
  }
}

}  // namespace

TriggerEngine::TriggerEngine(TriggerConfiguration configuration, platform::Calendar calendar)
    : configuration_(std::move(configuration)), calendar_(std::move(calendar)) {}

void TriggerEngine::setConfiguration(TriggerConfiguration configuration) {
  configuration_ = std::move(configuration);
  resetHysteresis();
}

void TriggerEngine::resetHysteresis() {
  networkHysteresis_ = {};
  diskHysteresis_ = {};
  cpuHysteresis_ = {};
}

bool TriggerEngine::isAppActive(const std::string& bundleIdentifier,
                                const SystemSample& sample) const {
  const auto& running = sample.runningBundleIdentifiers;
  const bool isRunning = std::any_of(running.begin(), running.end(), [&](const std::string& id) {
    return equalsIgnoringCase(id, bundleIdentifier);
  });
  if (!isRunning) return false;
  const auto& frontmostOnly = configuration_.frontmostOnlyBundleIdentifiers;
  const bool needsFront =
      std::any_of(frontmostOnly.begin(), frontmostOnly.end(),
                  [&](const std::string& id) { return equalsIgnoringCase(id, bundleIdentifier); });
  if (!needsFront) return true;
  return sample.frontmostBundleIdentifier &&
         (equalsIgnoringCase(*sample.frontmostBundleIdentifier, bundleIdentifier) ||
          equalsIgnoringCase(sample.frontmostFormerIdentifier, bundleIdentifier));
}

TriggerDecision TriggerEngine::evaluate(const SystemSample& sample) {
  const TriggerConfiguration& config = configuration_;
  // The gates come first and leave the sustain state frozen.
  if (!config.isEnabled) return {};
  if (config.onlyWhileOnPower && !sample.isOnPowerAdapter) return {};

  std::vector<TriggerReason> reasons;
  for (const std::string& identifier : config.appBundleIdentifiers) {
    if (isAppActive(identifier, sample)) reasons.push_back(TriggerReason::appRunning(identifier));
  }
  addConditions(VGXConditionPlace::beforeThresholds, config, sample, reasons);
  // Every threshold rule is fed on every evaluation, matched or not, so
  // their streaks follow the samples without gaps.
  if (config.networkThresholdBytesPerSecond &&
      networkHysteresis_.update(sample.networkBytesPerSecond,
                                *config.networkThresholdBytesPerSecond, config.sustainSeconds,
                                sample.date)) {
    reasons.push_back(TriggerReason::networkActivity());
  }
  if (config.cpuThresholdPercent &&
      cpuHysteresis_.update(sample.cpuUsagePercent, *config.cpuThresholdPercent,
                            config.sustainSeconds, sample.date)) {
    reasons.push_back(TriggerReason::cpuUsage());
  }
  if (sample.wifiNetworkName) {
    const auto& names = config.wifiNetworkNames;
    const auto found = std::find(names.begin(), names.end(), *sample.wifiNetworkName);
    if (found != names.end()) reasons.push_back(TriggerReason::wifiNetwork(*found));
  }
  if (config.schedule && config.schedule->isActive(sample.date, calendar_)) {
    reasons.push_back(TriggerReason::schedule());
  }
  addConditions(VGXConditionPlace::afterSchedule, config, sample, reasons);
  if (config.diskThresholdBytesPerSecond &&
      diskHysteresis_.update(sample.diskBytesPerSecond, *config.diskThresholdBytesPerSecond,
                             config.sustainSeconds, sample.date)) {
    reasons.push_back(TriggerReason::diskActivity());
  }
  return TriggerDecision::withReasons(std::move(reasons));
}

}  // namespace vigilix
