#include "sleepguard/common/seat_sessions.h"

#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/buswire/match_rule.h"
#include "platform/dbus/bus_arguments.h"
#include "platform/dbus/bus_connection.h"
#include "platform/dbus/bus_properties.h"
#include "platform/dbus/bus_types.h"
#include "platform/dbus/logind_names.h"
#include "platform/dbus/logind_sender.h"
#include "platform/runloop/wake_event.h"

namespace vigilix {
namespace {

constexpr std::uint64_t kCallTimeoutMicroseconds = 5'000'000;
// A listing asked for by a refused user comes at most this often, so a
// flood of refused connections costs logind one call a second.
constexpr auto kRelistRest = std::chrono::seconds(1);
constexpr auto kReconnectRest = std::chrono::seconds(1);

// What decides whether a session seats its user.
struct SessionFacts {
  std::uint32_t uid = 0;
  bool active = false;
};

class LiveSeatSessions final : public VGXSeatSessions {
 public:
  LiveSeatSessions() : thread_([this] { run(); }) {
    std::unique_lock lock(mutex_);
    listed_.wait_for(lock, std::chrono::microseconds(kCallTimeoutMicroseconds),
                     [this] { return firstListingDone_; });
  }
  ~LiveSeatSessions() override {
    stop_ = true;
    wakeThread_.signal();
    thread_.join();
  }

  bool isAtASeat(std::uint32_t uid) override {
    {
      std::lock_guard lock(mutex_);
      if (seated_.contains(uid)) return true;
      // logind's signals keep a listed view current: only a user with a
      // session on a seat has logind asked again, lest a change was missed.
      if (viewCurrent_ && !atSomeSeat_.contains(uid)) return false;
      relistAsked_ = true;
    }
    wakeThread_.signal();
    return false;
  }
  int fd() const override { return departed_.fd(); }
  std::vector<std::uint32_t> takeDepartures() override {
    departed_.drain();
    std::lock_guard lock(mutex_);
    return std::exchange(departures_, {});
  }

 private:
  void run() {
    while (!stop_) {
      auto bus = platform::BusConnection::openSystem(kCallTimeoutMicroseconds);
      if (bus) follow(*bus);
      setCurrent(false);
      markListed();  // a bus that cannot be reached tells nothing: nobody is seated
      if (stop_) return;
      pollfd wake{wakeThread_.fd(), POLLIN, 0};
      (void)::poll(&wake, 1, static_cast<int>(kReconnectRest.count() * 1000));
      wakeThread_.drain();
    }
  }

  // Serves one connection until it is lost or the tracker stops.
  void follow(const platform::BusConnection& bus) {
    bool relist = true;
    // A new owner of logind's name may know other sessions: it is asked at once.
    auto logind = platform::LogindSender::follow(bus, [&](const std::string&) { relist = true; });
    if (!logind) return;
    // Every session a pass heard of, in order: a switch of users sends the
    // old session's Active=false and the new one's Active=true back to back.
    // What a signal says is only a hint: each is read back from logind.
    std::vector<std::string> changed;
    const auto onSession = [&](platform::BusArgumentReader& signal) {
      if (!(*logind)->sent(signal)) return;
      if (signal.member() == "SessionRemoved") {
        (void)signal.string();
        std::string path = signal.objectPath();
        if (signal) changed.push_back(std::move(path));
      } else {
        relist = true;
      }
    };
    const auto onProperties = [&](platform::BusArgumentReader& signal) {
      if (!(*logind)->sent(signal)) return;
      bool invalidated = false;
      std::string path = signal.path();
      const auto active =
          platform::changedValue<bool>(signal, platform::logind::kSession, "Active", &invalidated);
      if (active || invalidated) changed.push_back(std::move(path));
    };
    auto added = bus.addMatch(*platform::signalMatchRule({.sender = {},
                                                          .path = platform::logind::kPath,
                                                          .interface = platform::logind::kManager,
                                                          .member = "SessionNew",
                                                          .arg0 = {}}),
                              onSession);
    auto removed = bus.addMatch(*platform::signalMatchRule({.sender = {},
                                                            .path = platform::logind::kPath,
                                                            .interface = platform::logind::kManager,
                                                            .member = "SessionRemoved",
                                                            .arg0 = {}}),
                                onSession);
    auto properties =
        bus.addMatch(*platform::signalMatchRule({.sender = {},
                                                 .path = {},
                                                 .interface = "org.freedesktop.DBus.Properties",
                                                 .member = "PropertiesChanged",
                                                 .arg0 = platform::logind::kSession}),
                     onProperties);
    if (!added || !removed || !properties) return;

    auto lastListing = std::chrono::steady_clock::now() - kRelistRest;
    while (!stop_) {
      if (!bus.processPending()) return;
      // Every session of the pass is read back before the view is published,
      // so both halves of a switch of users land together.
      if (!changed.empty()) {
        std::set<std::string> read;
        for (const auto& path : std::exchange(changed, {})) {
          if (ignored_.contains(path) || !read.insert(path).second) continue;
          if (sessions_.contains(path)) {
            readActive(bus, path);
          } else {
            relist = true;
          }
        }
        continue;  // more may have come meanwhile
      }
      publish();
      const auto now = std::chrono::steady_clock::now();
      {
        std::lock_guard lock(mutex_);
        if (relistAsked_ && now - lastListing >= kRelistRest) relist = true;
      }
      if (relist) {
        {
          std::lock_guard lock(mutex_);
          relistAsked_ = false;
        }
        relist = false;
        lastListing = now;
        auto listed = list(bus);
        if (listed) {
          sessions_ = std::move(listed->seated);
          ignored_ = std::move(listed->ignored);
        }
        setCurrent(listed.has_value());
        continue;  // what came during the listing is applied before it is published
      }
      markListed();

      int timeout = bus.pollTimeoutMilliseconds();
      {
        std::lock_guard lock(mutex_);
        if (relistAsked_) {
          const auto rest =
              std::chrono::duration_cast<std::chrono::milliseconds>(lastListing + kRelistRest - now)
                  .count();
          timeout =
              timeout < 0 ? static_cast<int>(rest) : std::min(timeout, static_cast<int>(rest));
          timeout = std::max(timeout, 0);
        }
      }
      pollfd fds[] = {{bus.fd(), bus.events(), 0}, {wakeThread_.fd(), POLLIN, 0}};
      (void)::poll(fds, 2, timeout);
      if (fds[1].revents != 0) wakeThread_.drain();
    }
  }

  // A session's Active as logind answers it now (a session gone seats nobody).
  void readActive(const platform::BusConnection& bus, const std::string& path) {
    auto active = bus.property<bool>(platform::logind::kService, path.c_str(),
                                     platform::logind::kSession, "Active");
    const auto found = sessions_.find(path);
    if (found == sessions_.end()) return;
    if (active) {
      found->second.active = *active;
    } else {
      sessions_.erase(found);
    }
  }

  // Every local session on a seat, with whether it is active, and the
  // paths of the others (remote, seatless), whose changes seat nobody.
  struct Listing {
    std::map<std::string, SessionFacts> seated;
    std::set<std::string> ignored;
  };
  // None when logind could not be asked.
  static std::optional<Listing> list(const platform::BusConnection& bus) {
    // Each session as (id, uid, user name, seat id, object path); a session
    // without a seat (a remote login, a service) has an empty seat id.
    using Session =
        std::tuple<std::string, std::uint32_t, std::string, std::string, platform::BusObjectPath>;
    const auto sessions = platform::readReply<std::vector<Session>>(
        bus.call({platform::logind::kService, platform::logind::kPath, platform::logind::kManager,
                  "ListSessions"}));
    if (!sessions) return std::nullopt;
    Listing found;
    for (const auto& [id, owner, name, seat, path] : *sessions) {
      const char* at = path.value.c_str();
      if (seat.empty() ||
          bus.property<bool>(platform::logind::kService, at, platform::logind::kSession, "Remote")
              .value_or(true)) {
        found.ignored.insert(path.value);
        continue;
      }
      found.seated[path.value] = {owner, bus.property<bool>(platform::logind::kService, at,
                                                            platform::logind::kSession, "Active")
                                             .value_or(false)};
    }
    return found;
  }

  void publish() {
    std::set<std::uint32_t> seated;
    std::set<std::uint32_t> atSomeSeat;
    for (const auto& [path, facts] : sessions_) {
      if (facts.active) seated.insert(facts.uid);
      atSomeSeat.insert(facts.uid);
    }
    bool left = false;
    {
      std::lock_guard lock(mutex_);
      atSomeSeat_ = std::move(atSomeSeat);
      for (const auto uid : seated_) {
        if (!seated.contains(uid)) {
          departures_.push_back(uid);
          left = true;
        }
      }
      seated_ = std::move(seated);
    }
    if (left) departed_.signal();
  }

  void setCurrent(bool current) {
    std::lock_guard lock(mutex_);
    viewCurrent_ = current;
  }

  void markListed() {
    std::lock_guard lock(mutex_);
    if (firstListingDone_) return;
    firstListingDone_ = true;
    listed_.notify_all();
  }

  // The tracker thread's own.
  std::map<std::string, SessionFacts> sessions_;
  std::set<std::string> ignored_;

  std::mutex mutex_;
  std::condition_variable listed_;
  bool firstListingDone_ = false;
  std::set<std::uint32_t> seated_;
  std::set<std::uint32_t> atSomeSeat_;  // with a local session on a seat, active or not
  std::vector<std::uint32_t> departures_;
  bool relistAsked_ = false;
  bool viewCurrent_ = false;

  std::atomic<bool> stop_ = false;
  platform::WakeEvent wakeThread_;
  platform::WakeEvent departed_;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<VGXSeatSessions> VGXSeatSessions::live() {
  return std::make_unique<LiveSeatSessions>();
}

}  // namespace vigilix
