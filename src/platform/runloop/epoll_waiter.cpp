#include "platform/runloop/epoll_waiter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <span>
#include <utility>

namespace vigilix::platform {

namespace {

// Sources' revents stay poll(2)'s: the bits are epoll's own on Linux.
static_assert(EPOLLIN == POLLIN && EPOLLPRI == POLLPRI && EPOLLOUT == POLLOUT &&
              EPOLLERR == POLLERR && EPOLLHUP == POLLHUP && EPOLLRDHUP == POLLRDHUP);

// Keys of the waiter's own descriptors; sources count on from there.
constexpr std::uint64_t kWakeKey = 0;
constexpr std::uint64_t kWallTimerKey = 1;
constexpr std::uint64_t kFirstSourceSerial = 2;

// One-shot: a registration fires once until armed again at the next wait, which keeps
// poll's level-triggered report for the sources that ask again, while a registration that
// outlived its source (its file still open elsewhere, its number taken by another) or belongs
// to a source in a call further out cannot end wait after wait.
std::uint32_t epollEvents(short events) {
  return std::uint32_t{static_cast<unsigned short>(events)} | EPOLLONESHOT;
}

short pollEvents(std::uint32_t events) { return static_cast<short>(events & 0xffffU); }

// What poll(2) reports at once for a descriptor that epoll refuses.
short refusedEvents(int error, short events) {
  if (error == EBADF) return POLLNVAL;
  // A regular file or a folder, which poll reports always ready.
  if (error == EPERM) return static_cast<short>(events & (POLLIN | POLLOUT));
  return POLLERR;
}

// Rounded up, so that a wait never ends just before what it waits for and spins.
int waitTimeout(std::optional<double> seconds) {
  if (!seconds) return -1;
  const double milliseconds = std::ceil(std::max(*seconds, 0.0) * 1000.0);
  return static_cast<int>(std::min(milliseconds, double{std::numeric_limits<int>::max()}));
}

// Arms `timer` to fire when the wall clock reads `seconds` from now, however
// it is set meanwhile; false when it cannot be armed. Not cancelled by a set:
// a clock synchronised many times a second would wake the loop each time.
bool armWallTimer(int timer, double seconds) {
  timespec now{};
  if (clock_gettime(CLOCK_REALTIME, &now) != 0) return false;
  const double whole = std::floor(seconds);
  itimerspec due{};
  due.it_value.tv_sec = now.tv_sec + static_cast<time_t>(whole);
  due.it_value.tv_nsec = now.tv_nsec + static_cast<long>((seconds - whole) * 1e9);
  if (due.it_value.tv_nsec >= 1'000'000'000L) {
    due.it_value.tv_sec += 1;
    due.it_value.tv_nsec -= 1'000'000'000L;
  }
  // A zero value would disarm the timer instead of firing it.
  if (due.it_value.tv_sec == 0 && due.it_value.tv_nsec == 0) due.it_value.tv_nsec = 1;
  return timerfd_settime(timer, TFD_TIMER_ABSTIME, &due, nullptr) == 0;
}

bool addKey(int epoll, int fd, std::uint64_t key) {
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.u64 = key;
  return epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0;
}

}  // namespace

SourceHandle DescriptorSources::addFixed(int fd, short events, Dispatch dispatch) {
  return add(
      [fd, events] {
        return DescriptorInterest{fd, events, std::nullopt};
      },
      std::move(dispatch));
}

EpollWaiter::EpollWaiter(const Clock& clock)
    : clock_(clock),
      epoll_(epoll_create1(EPOLL_CLOEXEC)),
      wallTimer_(timerfd_create(CLOCK_REALTIME, TFD_CLOEXEC | TFD_NONBLOCK)),
      nextSerial_(kFirstSourceSerial) {
  // A loop that cannot wait would hang or spin.
  if (epoll_ < 0 || !addKey(epoll_, wake_.fd(), kWakeKey)) std::abort();
  if (wallTimer_ >= 0 && !addKey(epoll_, wallTimer_, kWallTimerKey)) {
    close(wallTimer_);
    wallTimer_ = -1;
  }
}

EpollWaiter::~EpollWaiter() {
  for (const Registration& registration : registrations_) {
    if (registration.fd != registration.sourceFd) close(registration.fd);
  }
  if (wallTimer_ >= 0) close(wallTimer_);
  close(epoll_);
}

SourceHandle EpollWaiter::add(Prepare prepare, Dispatch dispatch) {
  return addSource(std::move(prepare), {}, std::move(dispatch));
}

// Its interest never changes: no wait needs to ask for it.
SourceHandle EpollWaiter::addFixed(int fd, short events, Dispatch dispatch) {
  return addSource({}, DescriptorInterest{fd, events, std::nullopt}, std::move(dispatch));
}

SourceHandle EpollWaiter::addSource(Prepare prepare, DescriptorInterest fixed, Dispatch dispatch) {
  auto source = std::make_shared<Source>();
  source->prepare = std::move(prepare);
  source->dispatch = std::move(dispatch);
  source->fixed = fixed;
  source->serial = nextSerial_.fetch_add(1, std::memory_order_relaxed);
  SourceHandle handle = sources_.add(std::move(source));
  // A loop already waiting must take the new descriptor in.
  wake_.signal();
  return handle;
}

std::vector<EpollWaiter::Registration>::iterator EpollWaiter::registrationOf(std::uint64_t serial) {
  return std::ranges::lower_bound(registrations_, serial, {}, &Registration::serial);
}

bool EpollWaiter::setWallTimer(std::optional<double> seconds) {
  if (wallTimer_ < 0) return false;
  if (!seconds) {
    // Left armed, it would end a later wait for nothing.
    if (wallTimerArmed_) {
      const itimerspec off{};
      timerfd_settime(wallTimer_, 0, &off, nullptr);
      wallTimerArmed_ = false;
    }
    return true;
  }
  wallTimerArmed_ = armWallTimer(wallTimer_, *seconds);
  return wallTimerArmed_;
}

std::uint64_t EpollWaiter::collectSources(std::vector<Polled>& polled) const {
  std::vector<std::shared_ptr<Source>> sources;
  const std::uint64_t version = sources_.snapshot(sources);
  polled.clear();
  for (auto& source : sources) {
    if (source->alive) polled.push_back(Polled{std::move(source), {}});
  }
  std::ranges::sort(polled, {}, [](const Polled& entry) { return entry.source->serial; });
  return version;
}

void EpollWaiter::prepareSources(std::vector<Polled>& polled) {
  for (Polled& entry : polled) {
    Source& source = *entry.source;
    entry.interest = {};
    entry.revents = 0;
    entry.skipped = source.inCall;
    // One gone meanwhile names no descriptor, so that its registration goes.
    if (entry.skipped || !source.alive) continue;
    if (!source.prepare) {
      entry.interest = source.fixed;
      continue;
    }
    source.inCall = true;
    entry.interest = source.prepare();
    source.inCall = false;
  }
}

void EpollWaiter::dropRegistrations(const std::vector<Polled>& polled) {
  auto entry = polled.begin();
  bool dropped = false;
  for (Registration& registration : registrations_) {
    while (entry != polled.end() && entry->source->serial < registration.serial) ++entry;
    if (entry != polled.end() && entry->source->serial == registration.serial &&
        (entry->skipped || entry->interest.fd == registration.sourceFd)) {
      continue;
    }
    unregister(registration);
    registration.serial = kWakeKey;  // no source's: erased below
    dropped = true;
  }
  if (dropped)
    std::erase_if(registrations_, [](const auto& gone) { return gone.serial == kWakeKey; });
}

void EpollWaiter::unregister(Registration& gone) {
  if (gone.registered) epoll_ctl(epoll_, EPOLL_CTL_DEL, gone.fd, nullptr);
  if (gone.fd != gone.sourceFd) {
    close(gone.fd);
    return;
  }
  // The source may have closed its descriptor and the number now name another file, whose
  // registration that deletion then took out: whoever has the number registers it again.
  for (Registration& other : registrations_) {
    if (&other != &gone && other.fd == gone.fd) other.registered = false;
  }
}

void EpollWaiter::registerSources(std::vector<Polled>& polled) {
  // Both in serial order: one walk finds each source's registration.
  auto registration = registrations_.begin();
  for (Polled& entry : polled) {
    const DescriptorInterest& interest = entry.interest;
    if (entry.skipped || interest.fd < 0) continue;
    const std::uint64_t serial = entry.source->serial;
    while (registration != registrations_.end() && registration->serial < serial) ++registration;
    if (registration == registrations_.end() || registration->serial != serial) {
      // epoll takes a file once under one number: a second source on it gets another number.
      const bool taken = std::ranges::any_of(
          registrations_, [&](const Registration& other) { return other.fd == interest.fd; });
      const int fd = taken ? fcntl(interest.fd, F_DUPFD_CLOEXEC, 0) : interest.fd;
      if (fd < 0) {
        entry.revents = refusedEvents(errno, interest.events);
        continue;
      }
      registration = registrations_.insert(registration, Registration{serial, interest.fd, fd});
    }
    Registration& wanted = *registration;
    if (wanted.registered && wanted.armed && wanted.events == interest.events) continue;
    epoll_event event{};
    event.events = epollEvents(interest.events);
    event.data.u64 = serial;
    int result =
        epoll_ctl(epoll_, wanted.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, wanted.fd, &event);
    // Its file closed (and the registration with it) and the number opened again; or the
    // number's file left registered under a source since gone.
    if (result != 0 && errno == (wanted.registered ? ENOENT : EEXIST)) {
      result =
          epoll_ctl(epoll_, wanted.registered ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, wanted.fd, &event);
    }
    wanted.registered = result == 0;
    wanted.armed = wanted.registered;
    wanted.events = interest.events;
    if (result != 0) entry.revents = refusedEvents(errno, interest.events);
  }
}

void EpollWaiter::wait(std::optional<double> seconds, std::optional<double> wallSeconds) {
  std::vector<epoll_event> events = std::exchange(spareEvents_, {});
  std::vector<Polled> polled = std::exchange(sparePolled_, {});
  std::optional<std::uint64_t> version = std::exchange(sparePolledVersion_, std::nullopt);
  // Handed back whichever way the wait ends.
  struct GiveBack {
    EpollWaiter& waiter;
    std::vector<epoll_event>& events;
    std::vector<Polled>& polled;
    std::optional<std::uint64_t>& version;
    ~GiveBack() {
      events.clear();
      waiter.spareEvents_ = std::move(events);
      waiter.sparePolled_ = std::move(polled);
      waiter.sparePolledVersion_ = version;
    }
  } giveBack{*this, events, polled, version};
  if (version != sources_.version()) version = collectSources(polled);
  if (!setWallTimer(wallSeconds ? std::optional(std::max(*wallSeconds, 0.0)) : std::nullopt) &&
      wallSeconds) {
    // Without the timer a set clock goes unnoticed for at most a second.
    seconds = std::min(seconds.value_or(*wallSeconds), std::min(*wallSeconds, 1.0));
  }
  prepareSources(polled);
  dropRegistrations(polled);
  registerSources(polled);
  for (const Polled& entry : polled) {
    if (entry.revents != 0) seconds = 0;
    if (entry.interest.deadline) {
      const double remaining = *entry.interest.deadline - clock_.uptime();
      seconds = std::min(seconds.value_or(remaining), remaining);
    }
  }

  // Each registration reports once a wait; more ready ones are read at the next.
  events.resize(registrations_.size() + 2);
  const int count =
      epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), waitTimeout(seconds));
  // EINTR and the like: the loop looks at its work again and comes back.
  if (count < 0) return;
  for (const epoll_event& event : std::span(events).first(static_cast<std::size_t>(count))) {
    const std::uint64_t key = event.data.u64;
    if (key == kWakeKey) {
      wake_.drain();
    } else if (key == kWallTimerKey) {
      // Expired: read, so that it is quiet until armed again.
      std::uint64_t expirations = 0;
      [[maybe_unused]] const auto ignored = read(wallTimer_, &expirations, sizeof expirations);
      wallTimerArmed_ = false;
    } else {
      if (auto fired = registrationOf(key); fired != registrations_.end() && fired->serial == key)
        fired->armed = false;
      const auto ready = std::ranges::lower_bound(
          polled, key, {}, [](const Polled& entry) { return entry.source->serial; });
      if (ready != polled.end() && ready->source->serial == key)
        ready->revents |= pollEvents(event.events);
    }
  }

  const double now = clock_.uptime();
  for (Polled& entry : polled) {
    const auto& deadline = entry.interest.deadline;
    if (entry.skipped || (entry.revents == 0 && !(deadline && *deadline <= now))) continue;
    Source& source = *entry.source;
    if (!source.alive || source.inCall) continue;
    source.inCall = true;
    source.dispatch(entry.revents);
    source.inCall = false;
  }
}

}  // namespace vigilix::platform
