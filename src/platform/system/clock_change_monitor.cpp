#include "platform/system/clock_change_monitor.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/base/logger.h"
#include "platform/fs/file_system.h"
#include "platform/fs/path_watch.h"
#include "platform/notifications/notification_center.h"
#include "platform/runloop/main_thread_check.h"

namespace vigilix::platform {

namespace {

const Logger& log() {
  static const Logger logger("Clock");
  return logger;
}

constexpr std::string_view kZoneFile = "localtime";

}  // namespace

std::unique_ptr<ClockChangeMonitor> ClockChangeMonitor::start(DescriptorSources& sources) {
  VIGILIX_DCHECK_MAIN_THREAD();
  std::unique_ptr<ClockChangeMonitor> monitor(new ClockChangeMonitor());
  ClockChangeMonitor* self = monitor.get();
  self->filter_ = std::make_unique<ClockChangeFilter>(Clock::current(), DispatchQueue::main());
  self->clock_ = UniqueFd(::timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK));
  if (self->clock_.valid() && self->armClock()) {
    self->clockSource_ = sources.add(
        [self] {
          return DescriptorInterest{self->filter_->gathering() ? -1 : self->clock_.get(), POLLIN,
                                    std::nullopt};
        },
        [self](short) { self->clockFired(); });
  } else {
    log().error("A set clock cannot be seen: {}", std::strerror(errno));
  }
  // The folder, so that a replaced link is seen too; the log says why when it cannot be.
  self->zoneWatch_ = watchPath(
      FileSystem::pathFor("/etc"), std::string(kZoneFile),
      [] {
        log().log("The time zone changed.");
        NotificationCenter::defaultCenter().post(kSystemTimeZoneDidChangeNotification);
      },
      sources);
  return monitor;
}

ClockChangeMonitor::~ClockChangeMonitor() = default;

bool ClockChangeMonitor::armClock() {
  // As far ahead as the timer takes: it only ever ends by being cancelled.
  itimerspec due{};
  due.it_value.tv_sec = static_cast<time_t>(INT_MAX);
  return ::timerfd_settime(clock_.get(), TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &due,
                           nullptr) == 0;
}

void ClockChangeMonitor::clockFired() {
  std::uint64_t expirations = 0;
  if (::read(clock_.get(), &expirations, sizeof expirations) >= 0 || errno != ECANCELED) return;
  // Armed again before the clock is read, so that a set after the reading is not missed.
  if (!armClock()) log().error("A set clock is no longer seen: {}", std::strerror(errno));
  filter_->clockWasSet();
}

}  // namespace vigilix::platform
