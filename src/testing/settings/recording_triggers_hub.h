#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "settings/triggers/triggers_settings_hub.h"

namespace vigilix::testing {

// The hub as the Triggers pane and its model see it: what it was asked, and the watches and
// reasons a test gives it.
class RecordingTriggersHub final : public TriggersSettingsHub {
 public:
  void reloadConfiguration() override { ++reloads; }
  void setAutomationEnabled(bool enabled) override { automation.push_back(enabled); }
  bool watchFileAt(const std::string& path) override {
    watched.push_back(path);
    return acceptsWatches;
  }
  TriggerPause pause() const override { return TriggerPause::none(); }
  std::vector<TriggerReason> currentReasons() const override { return reasons; }
  StatusTextContext statusTextContext() const override { return {}; }
  std::vector<Watch> activeWatches() const override { return watches; }
  void stopWatch(const std::string& id) override {
    std::erase_if(watches, [&](const Watch& w) { return w.id.uuidString() == id; });
  }
  bool watchApp(std::int32_t) override { return false; }

  int reloads = 0;
  std::vector<bool> automation;
  bool acceptsWatches = true;
  std::vector<std::string> watched;
  std::vector<TriggerReason> reasons;
  std::vector<Watch> watches;
};

}  // namespace vigilix::testing
