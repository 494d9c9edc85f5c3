#include "core/sleep_wake_timer.h"

#include <fmt/format.h>

#include <cmath>

#include "platform/base/process_once.h"
#include "platform/notifications/sleep_notifications.h"
#include "platform/runloop/main_thread_check.h"
#include "platform/runloop/weakly.h"

namespace vigilix {

using platform::weakly;

namespace {

constexpr const char* kDidWakeNotification = platform::kWorkspaceDidWakeNotification;

// One failure log for the whole process, whichever timer fails.
platform::ProcessOnce& createFailureLogOnce() {
  static platform::ProcessOnce* once = new platform::ProcessOnce();
  return *once;
}

}  // namespace

DZLSleepWakeTimer::Environment DZLSleepWakeTimer::Environment::current() {
  return Environment{&platform::UserDefaults::standard(),
                     &platform::PowerAssertions::current(),
                     &platform::NotificationCenter::defaultCenter(),
                     &platform::NotificationCenter::workspaceCenter(),
                     &platform::DispatchQueue::main(),
                     &platform::Clock::current()};
}

DZLSleepWakeTimer::DZLSleepWakeTimer(Environment environment) : environment_(environment) {}

std::shared_ptr<DZLSleepWakeTimer> DZLSleepWakeTimer::make() {
  VIGILIX_DCHECK_MAIN_THREAD();
  return make(Environment::current());
}

std::shared_ptr<DZLSleepWakeTimer> DZLSleepWakeTimer::make(Environment environment) {
  VIGILIX_DCHECK_MAIN_THREAD();
  std::shared_ptr<DZLSleepWakeTimer> timer(new DZLSleepWakeTimer(environment));
  timer->registerObservers();
  return timer;
}

void DZLSleepWakeTimer::registerObservers() {
  // On the posting thread, so the assertion is gone before the process ends.
  willTerminateObserver_ = environment_.defaultCenter->addObserver(
      kApplicationWillTerminateNotification, nullptr, nullptr,
      weakly(this, [](DZLSleepWakeTimer& self) { self.invalidate(); }));
  didWakeObserver_ = environment_.workspaceCenter->addObserver(
      kDidWakeNotification, nullptr, environment_.mainQueue,
      weakly(this, [](DZLSleepWakeTimer& self) { self.handleDidWake(); }));
}

DZLSleepWakeTimer::~DZLSleepWakeTimer() {
  willTerminateObserver_.reset();
  didWakeObserver_.reset();
  cancelExpirationTimer();
  lock_.reset();
  if (completionBlock_) {
    environment_.mainQueue->async([completion = std::move(completionBlock_)] { completion(true); });
  }
}

void DZLSleepWakeTimer::setDelegate(std::weak_ptr<DZLSleepWakeTimerDelegate> delegate) {
  VIGILIX_DCHECK_MAIN_THREAD();
  delegate_ = std::move(delegate);
}

std::string DZLSleepWakeTimer::description() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  // One timer keeps the computer awake; a reader of the log needs no address to tell it apart.
  return "The keep-awake timer";
}

platform::ObserverHandle DZLSleepWakeTimer::observeScheduled(
    DZLScheduledObservers::Observer observer) {
  VIGILIX_DCHECK_MAIN_THREAD();
  return scheduledObservers_.add(std::move(observer));
}

bool DZLSleepWakeTimer::scheduleWithTimeInterval(double interval, Completion completion) {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (!std::isfinite(interval)) {
    log_.error("{} refused a time interval that is not finite.", description());
    return false;
  }
  // The application renews the lock it holds whenever its inputs change; only a new hold is news.
  const bool renewsHold = lock_ && interval == 0 && scheduledTimeInterval_ == 0;
  if (!renewsHold) {
    if (interval == 0) {
      log_.log("Keeping the computer awake.");
    } else {
      log_.log("Keeping the computer awake for {} seconds.", interval);
    }
  }
  const bool heldBefore = isScheduled();
  if (auto delegate = delegate_.lock())
    delegate->sleepWakeTimerWillActivateWithTimeInterval(*this, interval);
  if (completion) completionBlock_ = std::move(completion);

  const std::uint64_t generation = ++scheduleGeneration_;
  cancelExpirationTimer();

  scheduledTimeInterval_ = interval;
  fireDate_ = interval != 0 ? std::optional(environment_.clock->now() + interval) : std::nullopt;

  // The held lock goes only once its replacement is in force: between the two the computer
  // could sleep.
  auto created = platform::KeepAwakeLock::take(*environment_.assertions, desiredAssertionType(),
                                               assertionName());
  lastCreateResult_ = created ? std::nullopt : std::optional(created.error());
  if (!created) {
    releaseHeldAssertion();
    lastCreateFailed_ = true;
    logAssertionCreateFailureOnce(created.error());
    fireDate_.reset();
    scheduledTimeInterval_ = 0;
    notifyFinishedCancelled(true, heldBefore);
    return true;
  }

  lastCreateFailed_ = false;
  storeLock(std::move(*created));
  if (interval != 0) startExpirationTimerForGeneration(generation);
  return true;
}

void DZLSleepWakeTimer::invalidate() {
  VIGILIX_DCHECK_MAIN_THREAD();
  const bool held = isScheduled();
  ++scheduleGeneration_;
  lastCreateFailed_ = false;
  cancelExpirationTimer();
  fireDate_.reset();
  scheduledTimeInterval_ = 0;
  releaseHeldAssertion();
  notifyFinishedCancelled(true, held);
}

void DZLSleepWakeTimer::storeLock(std::optional<platform::KeepAwakeLock> lock) {
  // A new hold in place of a held one is told too, though `scheduled` stays true.
  const bool tell = lock.has_value() || isScheduled();
  if (tell) scheduledObservers_.notify({true, isScheduled()});
  lock_ = std::move(lock);
  if (tell) scheduledObservers_.notify({false, isScheduled()});
}

void DZLSleepWakeTimer::releaseHeldAssertion() { storeLock(std::nullopt); }

void DZLSleepWakeTimer::logAssertionCreateFailureOnce(platform::LockError error) {
  createFailureLogOnce().call([this, error] {
    log_.log("The computer cannot be kept awake: {}", platform::lockErrorText(error));
  });
}

void DZLSleepWakeTimer::startExpirationTimerForGeneration(std::uint64_t generation) {
  if (!fireDate_) return;
  const double remaining = fireDate_->timeIntervalSince(environment_.clock->now());
  if (remaining <= 0) {
    expireNaturally();
    return;
  }
  auto source = platform::DispatchTimerSource::make(*environment_.mainQueue);
  source->setEventHandler(weakly(this, [generation](DZLSleepWakeTimer& self) {
    if (self.scheduleGeneration_ == generation) self.expireNaturally();
  }));
  source->schedule(remaining, 0, 0, platform::DispatchTimerSource::ClockKind::Wall);
  expirationTimer_ = source;
  source->resume();
}

void DZLSleepWakeTimer::cancelExpirationTimer() {
  if (!expirationTimer_) return;
  expirationTimer_->cancel();
  expirationTimer_.reset();
}

void DZLSleepWakeTimer::expireNaturally() {
  if (!isScheduled() && !completionBlock_) return;
  const bool held = isScheduled();
  ++scheduleGeneration_;
  cancelExpirationTimer();
  fireDate_.reset();
  scheduledTimeInterval_ = 0;
  releaseHeldAssertion();
  notifyFinishedCancelled(false, held);
}

void DZLSleepWakeTimer::handleDidWake() {
  // A wall-clock timer may miss its fire during sleep; catch it here.
  environment_.mainQueue->async(weakly(this, [](DZLSleepWakeTimer& self) {
    if (!self.fireDate_) return;
    if (self.fireDate_->timeIntervalSince(self.environment_.clock->now()) <= 0)
      self.expireNaturally();
  }));
}

void DZLSleepWakeTimer::notifyFinishedCancelled(bool cancelled, bool released) {
  Completion completion = std::move(completionBlock_);
  completionBlock_ = nullptr;
  if (completion) {
    environment_.mainQueue->async(
        [completion = std::move(completion), cancelled] { completion(cancelled); });
  }
  environment_.mainQueue->async(weakly(this, [released](DZLSleepWakeTimer& self) {
    if (auto delegate = self.delegate_.lock()) delegate->sleepWakeTimerDidDeactivate(self);
    if (released) self.log_.log("The computer may sleep again.");
  }));
}

}  // namespace vigilix
