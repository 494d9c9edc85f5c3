#include "closedlid/client_scheduling.h"

#include "platform/runloop/run_loop.h"

namespace vigilix {
namespace {

class TimerCancel final : public VGXCancellable {
 public:
  explicit TimerCancel(std::shared_ptr<platform::Timer> timer) : timer_(std::move(timer)) {}
  ~TimerCancel() override { cancel(); }
  void cancel() override { timer_->invalidate(); }

 private:
  std::shared_ptr<platform::Timer> timer_;
};

}  // namespace

// A main run loop timer wakes the main thread alone; a timer source on the main queue woke the
// timer thread first, which then woke the main thread. In the common modes, as the main queue's
// work runs in every mode.
std::unique_ptr<VGXCancellable> MainClientScheduler::schedule(int seconds, bool repeats,
                                                              std::function<void()> handler) {
  return std::make_unique<TimerCancel>(platform::RunLoop::main().scheduleTimer(
      seconds, repeats, [handler = std::move(handler)](platform::Timer&) { handler(); },
      platform::RunLoopMode::Common));
}

}  // namespace vigilix
