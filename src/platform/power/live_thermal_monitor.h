#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/base/test_settings.h"
#include "platform/power/thermal_state.h"

namespace vigilix::platform {

class ThermalSensors;

// The machine's thermal state from the sensors under a root folder (ThermalSensors: found
// once, read afresh at each call); any thread.
//
// Linux gives no notice of a change through these files, so each follower
// has a main run loop timer (common modes) that reads them every
// kChangePollInterval seconds (or as often as a test of the built program
// sets) and posts the change notice, from the main thread, when the state
// differs from the last one it saw. With no follower nothing is read. The
// monitor must outlive its followers.
class LiveThermalMonitor final : public ThermalMonitor {
 public:
  static constexpr double kChangePollInterval = 10;

  // The machine under the file-system root (FileSystem::root()).
  LiveThermalMonitor();
  explicit LiveThermalMonitor(std::filesystem::path root);
  ~LiveThermalMonitor() override;

  ThermalState thermalState() const override;
  [[nodiscard]] ObserverHandle followChanges(ThermalState known) override;

 private:
  // Opened once and read at each look; any thread may look.
  mutable std::mutex mutex_;
  std::unique_ptr<ThermalSensors> sensors_;
  double pollInterval_ = testSeconds(TestSetting::thermalPoll).value_or(kChangePollInterval);
};

}  // namespace vigilix::platform
