#pragma once

#include <optional>
#include <string>

#include "keepawake/awake_state.h"
#include "platform/base/date.h"

namespace vigilix {

// What the hub publishes after every change: the state machine's snapshot
// and what follows from it for the keep-awake lock and the notices.
struct VGXPublishedState {
  AwakeSnapshot snapshot;
  // "run.tarvo.vigilix.AllowDisplaySleep" as it was at the publish.
  bool allowDisplaySleep = true;
  // The lock's reason, the text its name carries.
  std::string lockReason;
  // The end of a timed manual session while one runs.
  std::optional<platform::Date> manualFireDate;
  bool heatBlocked = false;
};

// Told of every published state, before the hub's delegate.
class VGXPublishedStateFollower {
 public:
  virtual ~VGXPublishedStateFollower() = default;
  virtual void follow(const VGXPublishedState& state) = 0;
};

}  // namespace vigilix
