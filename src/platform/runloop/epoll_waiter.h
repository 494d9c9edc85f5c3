#pragma once

#include <sys/epoll.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/base/observer_registry.h"
#include "platform/runloop/clock.h"
#include "platform/runloop/descriptor_sources.h"
#include "platform/runloop/loop_waiter.h"
#include "platform/runloop/wake_event.h"

namespace vigilix::platform {

// Waits in epoll(7) on a wake event and the registered descriptor sources,
// whose callbacks it runs on the waiting thread. The live main loop's waiter.
// Its interest list lives as long as it does, so an idle wake-up touches no
// descriptor whose interest did not change. Wall-clock waits go to an absolute
// real-time timer, so an idle loop wakes only when something is due: the
// kernel moves it with a set clock, which wakes the loop only when the set
// makes it due.
class EpollWaiter final : public LoopWaiter, public DescriptorSources {
 public:
  // `clock` gives the uptime that source deadlines are measured on.
  explicit EpollWaiter(const Clock& clock);
  ~EpollWaiter() override;
  EpollWaiter(const EpollWaiter&) = delete;
  EpollWaiter& operator=(const EpollWaiter&) = delete;

  void wait(std::optional<double> seconds, std::optional<double> wallSeconds) override;
  void wake() override { wake_.signal(); }

  using DescriptorSources::add;
  [[nodiscard]] SourceHandle add(Prepare prepare, Dispatch dispatch) override;

 private:
  struct Source {
    Prepare prepare;  // none for a fixed descriptor, which `fixed` names
    Dispatch dispatch;
    DescriptorInterest fixed;
    std::uint64_t serial = 0;
    std::atomic<bool> alive{true};
    bool inCall = false;  // only the waiting thread touches it
  };

  struct Polled {
    std::shared_ptr<Source> source;
    DescriptorInterest interest;
    short revents = 0;
    bool skipped = false;  // in a call further out: neither prepared nor dispatched
  };

  // A source's entry in the interest list, keyed by its serial: a source
  // gone by the time its event is read is not found, and no fd number reused
  // meanwhile can lead its event to another source.
  struct Registration {
    std::uint64_t serial;
    int sourceFd;  // the descriptor the source named
    int fd;        // the one registered: `sourceFd`, or a duplicate when another source has it
    short events = 0;
    bool registered = false;
    bool armed = false;  // false once it fired: one-shot, re-armed at the next wait
  };

  SourceHandle addSource(Prepare prepare, DescriptorInterest fixed, Dispatch dispatch);
  SourceHandle addFixed(int fd, short events, Dispatch dispatch) override;
  // Fills `polled` with the live sources in serial order; returns the version it is of.
  std::uint64_t collectSources(std::vector<Polled>& polled) const;
  void prepareSources(std::vector<Polled>& polled);
  void dropRegistrations(const std::vector<Polled>& polled);
  void registerSources(std::vector<Polled>& polled);
  void unregister(Registration& registration);
  std::vector<Registration>::iterator registrationOf(std::uint64_t serial);
  // Arms the wall timer for this wait, or disarms it; false when it cannot be armed.
  bool setWallTimer(std::optional<double> seconds);

  const Clock& clock_;
  WakeEvent wake_;
  int epoll_;
  // The absolute real-time timer; -1 when none could be made (waits on the
  // wall clock then end within a second).
  int wallTimer_ = -1;
  bool wallTimerArmed_ = false;
  std::atomic<std::uint64_t> nextSerial_;
  // Sorted by serial; only the waiting thread touches it.
  std::vector<Registration> registrations_;
  // A wait's lists, kept between waits so that an idle wake-up allocates none; a wait nested
  // in a dispatch finds them lent out and makes its own. The sources stay listed, and are
  // listed again only once one came or went (`sparePolledVersion_` is the sources' version).
  std::vector<epoll_event> spareEvents_;
  std::vector<Polled> sparePolled_;
  std::optional<std::uint64_t> sparePolledVersion_;
  detail::ObserverRegistry<Source> sources_;
};

}  // namespace vigilix::platform
