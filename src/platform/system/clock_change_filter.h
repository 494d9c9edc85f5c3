#pragma once

#include <memory>

#include "platform/runloop/clock.h"
#include "platform/runloop/dispatch_queue.h"

namespace vigilix::platform {

// Decides which sets of the wall clock are changes: the wall clock moved further than the time
// that passed meanwhile (continuous time, which counts sleep, so a wake is no change) explains,
// by more than a second since the last change told. Each change is logged once and posted as
// kSystemClockDidChangeNotification on the default centre, whose observers then do their work.
// After a look, sets are gathered and looked at together when the gathering ends. A lone set
// is looked at at once and gathers for a second; while sets keep coming and none is a change
// (a clock synchronised ten times a second), each gathering lasts twice the last, up to
// kLongestGatheringSeconds: a storm costs a few looks a minute, and a real change in it is
// seen within that. A change told starts again from a second. Main queue.
class ClockChangeFilter {
 public:
  static constexpr double kTolerance = 1.0;
  static constexpr double kGatheringSeconds = 1.0;
  static constexpr double kLongestGatheringSeconds = 15.0;

  ClockChangeFilter(const Clock& clock, DispatchQueue& queue);
  ~ClockChangeFilter();
  ClockChangeFilter(const ClockChangeFilter&) = delete;
  ClockChangeFilter& operator=(const ClockChangeFilter&) = delete;

  // The wall clock was set, once or more.
  void clockWasSet();
  // While sets are gathered, a source of them need not be watched: a look follows anyway
  // when this ends, if the source has a set to report by then.
  bool gathering() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace vigilix::platform
