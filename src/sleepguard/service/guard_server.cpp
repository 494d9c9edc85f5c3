#include "sleepguard/service/guard_server.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/ipc/packet_socket.h"
#include "platform/ipc/service_manager.h"
#include "platform/ipc/termination_signals.h"
#include "sleepguard/common/guard_names.h"
#include "sleepguard/common/service_sockets.h"

namespace vigilix {
namespace {

// The safety checks run every 10 s, every third of a shorter lease.
std::int64_t tickSeconds() {
  return std::clamp<std::int64_t>(VGXGuardDaemon::leaseSeconds() / 3, 1,
                                  VGXGuardServer::kTickSeconds);
}

constexpr std::uint64_t kNsPerSecond = 1'000'000'000;
constexpr std::uint64_t kNsPerMillisecond = 1'000'000;

int service(VGXGuardService which) { return static_cast<int>(which); }

constexpr const char* kNotAtASeat = "peer user not in an active local session on a seat";

// Milliseconds until `deadline`, rounded up so the loop never wakes early.
int pollTimeout(std::uint64_t deadline, std::uint64_t now) {
  if (deadline <= now) return 0;
  const std::uint64_t left = (deadline - now + kNsPerMillisecond - 1) / kNsPerMillisecond;
  return static_cast<int>(std::min<std::uint64_t>(left, INT_MAX));
}

// The next time of a repeating timer that fell due at `due`, never in the past.
std::uint64_t nextPeriod(std::uint64_t due, std::uint64_t period, std::uint64_t now) {
  return due + period > now ? due + period : now + period;
}

// After a renewal the next tick waits a period and a tenth: the client renews each period, so
// the renewal, not a wake-up of its own, brings the tick, and a renewal a little late does not
// find the tick just done.
std::uint64_t tickAfterRenewalNs() { return tickSeconds() * kNsPerSecond * 11 / 10; }

}  // namespace

std::expected<VGXGuardListeners, std::string> takeGuardListeners() {
  const VGXServiceSocket sockets[] = {
      {VGXGuardNames::guardSocketName, VGXGuardNames::guardMachService, 0666},
      {VGXGuardNames::adminSocketName, VGXGuardNames::adminMachService, 0600},
  };
  auto taken = takeServiceSockets(sockets);
  if (!taken) return std::unexpected(taken.error());
  return VGXGuardListeners{std::move((*taken)[0]), std::move((*taken)[1])};
}

VGXGuardServer::VGXGuardServer(VGXGuardDaemon& daemon, VGXGuardClock& clock,
                               VGXGuardListeners listeners, Peers peers, Parts parts)
    : daemon_(daemon),
      clock_(clock),
      listeners_(std::move(listeners)),
      peers_(std::move(peers)),
      parts_(std::move(parts)),
      server_(
          {{listeners_.client.get(), service(VGXGuardService::client)},
           {listeners_.admin.get(), service(VGXGuardService::admin)}},
          kLimits,
          {[this](const auto& peer) { return admit(peer); },
           [this](const auto& peer, std::string_view packet) { return answer(peer, packet); },
           {},
           {},
           [this](const auto& peer) { return screen(peer); }},
          [this] { return clock_.continuousNanoseconds(); }, platform::Logger("guard")) {}

VGXGuardServer::~VGXGuardServer() {
  if (holding()) hold_.worker.join();
}

void VGXGuardServer::blockTerminationSignals() { platform::blockTerminationSignals(); }

std::expected<void, platform::PacketServer::Refusal> VGXGuardServer::admit(
    const platform::PacketServer::Peer& peer) {
  const bool admin = peer.service == service(VGXGuardService::admin);
  auto checked =
      checkPeer(peer.credentials, admin ? peers_.admin : peers_.client, *parts_.processes);
  if (!checked) return std::unexpected(std::string(describe(checked.error())));
  return {};
}

// The counterpart of the signed client: the application of the person at the machine.
std::expected<void, platform::PacketServer::Refusal> VGXGuardServer::screen(
    const platform::PacketServer::Peer& peer) {
  if (peer.service == service(VGXGuardService::admin)) return {};
  if (!parts_.seats->isAtASeat(peer.credentials.uid)) return std::unexpected(kNotAtASeat);
  return {};
}

void VGXGuardServer::seeDepartures() {
  for (const auto uid : parts_.seats->takeDepartures()) {
    (void)daemon_.core().endHoldOf(uid);
    server_.closeConnectionsOf(uid, "peer user left its seat");
  }
}

std::expected<std::string, platform::PacketServer::Refusal> VGXGuardServer::answer(
    const platform::PacketServer::Peer& peer, std::string_view packet) {
  const bool admin = peer.service == service(VGXGuardService::admin);
  auto request = VGXGuardInterfaces::requestFromPacket(
      admin ? VGXGuardInterfaces::adminInterface() : VGXGuardInterfaces::guardInterface(), packet);
  if (!request) return std::unexpected(request.error());
  if (holding()) {
    if (request->method == VGXGuardMethod::status) return hold_.statusText;
    hold_.waiting.push_back({server_.deferReply(), peer, *request});
    return std::string();
  }
  if (auto reply = respond(peer, *request, {})) return *reply;
  return std::string();
}

std::optional<std::expected<std::string, platform::PacketServer::Refusal>> VGXGuardServer::respond(
    const platform::PacketServer::Peer& peer, const VGXGuardRequest& request,
    platform::PacketServer::ReplyTicket ticket) {
  const bool admin = peer.service == service(VGXGuardService::admin);
  const std::uint32_t uid = peer.credentials.uid;
  // One who has left the seat keeps nothing, whatever the connection it kept.
  const bool keeps =
      request.method == VGXGuardMethod::hold || request.method == VGXGuardMethod::renew;
  if (!admin && keeps && !parts_.seats->isAtASeat(uid)) {
    (void)daemon_.core().endHoldOf(uid);
    return std::unexpected(kNotAtASeat);
  }
  if (request.method != VGXGuardMethod::hold) {
    renewed_ = renewed_ || request.method == VGXGuardMethod::renew;
    return daemon_.answerText(uid, request);
  }
  hold_.statusText = VGXGuardWire::packetText(daemon_.answer(uid, VGXGuardRequest{}));
  hold_.ticket = ticket.id != 0 ? ticket : server_.deferReply();
  hold_.worker = std::thread([this, uid, request] {
    hold_.reply = VGXGuardWire::packetText(daemon_.answer(uid, request));
    hold_.ended.signal();
  });
  return std::nullopt;
}

void VGXGuardServer::finishHold() {
  hold_.ended.drain();
  hold_.worker.join();
  server_.reply(hold_.ticket, hold_.reply);
  while (!holding() && !hold_.waiting.empty()) {
    const Waiting next = std::move(hold_.waiting.front());
    hold_.waiting.pop_front();
    if (auto reply = respond(next.peer, next.request, next.ticket)) {
      server_.reply(next.ticket, *reply);
    }
  }
}

bool VGXGuardServer::start() {
  signalFd_ = platform::openTerminationSignals();
  if (!signalFd_.valid()) return false;
  const std::uint64_t now = clock_.continuousNanoseconds();
  nextTick_ = now + tickSeconds() * kNsPerSecond;
  nextAppMissingCheck_ = now + kAppMissingSeconds * kNsPerSecond;
  started_ = true;
  platform::notifyServiceReady();
  return true;
}

std::uint64_t VGXGuardServer::nextDeadline() {
  // The timers wait for the hold under way, which wakes the loop when it ends.
  if (holding()) return server_.nextDeadline().value_or(UINT64_MAX);
  std::uint64_t next = std::min(nextTick_, nextAppMissingCheck_);
  if (const auto lapse = daemon_.core().leaseExpiresAt()) next = std::min(next, *lapse);
  if (const auto due = server_.nextDeadline()) next = std::min(next, *due);
  return next;
}

bool VGXGuardServer::step(std::optional<std::uint64_t> longestNanoseconds) {
  if (!started_ && !start()) {
    exitStatus_ = 1;
    return false;
  }
  std::vector<pollfd> fds = {
      {signalFd_.get(), POLLIN, 0},
      {parts_.wake ? parts_.wake->fd() : -1,
       static_cast<short>(parts_.wake ? parts_.wake->events() : 0), 0},
  };
  fds.push_back({parts_.seats->fd(), POLLIN, 0});
  fds.push_back({daemon_.core().releaseFd(), POLLIN, 0});
  fds.push_back({hold_.ended.fd(), POLLIN, 0});
  // What the daemon takes waits for the hold under way.
  const bool held = holding();
  if (held) fds[1].fd = fds[2].fd = fds[3].fd = -1;
  constexpr std::size_t kSignal = 0;
  constexpr std::size_t kWake = 1;
  constexpr std::size_t kSeats = 2;
  constexpr std::size_t kRelease = 3;
  constexpr std::size_t kHoldEnded = 4;
  constexpr std::size_t kFirstOfServer = 5;
  server_.appendPollFds(fds);

  std::uint64_t now = clock_.continuousNanoseconds();
  std::uint64_t deadline = nextDeadline();
  if (longestNanoseconds) deadline = std::min(deadline, now + *longestNanoseconds);
  if (::poll(fds.data(), fds.size(), pollTimeout(deadline, now)) < 0) {
    if (errno == EINTR) return true;
    exitStatus_ = 1;
    return false;
  }
  if (fds[kSignal].revents != 0) {
    daemon_.shutdown();
    return false;
  }

  if (held) {
    if (fds[kHoldEnded].revents != 0) finishHold();
    server_.serve(std::span(fds).subspan(kFirstOfServer));
    return true;
  }
  now = clock_.continuousNanoseconds();
  const auto lapse = daemon_.core().leaseExpiresAt();
  bool ticked = false;
  if (now >= nextTick_) {
    nextTick_ = nextPeriod(nextTick_, tickSeconds() * kNsPerSecond, now);
    daemon_.tick();
    ticked = true;
  } else if (lapse && now >= *lapse) {
    daemon_.tick();  // ends the lease now rather than at the next tick
  }
  if (parts_.wake && fds[kWake].revents != 0) {
    const int wakes = parts_.wake->takeWakes();
    if (wakes > 0) daemon_.handleWake();
    if (wakes < 0) parts_.wake.reset();
  }
  if (fds[kSeats].revents != 0) seeDepartures();
  if (fds[kRelease].revents != 0) daemon_.core().settleRelease();
  renewed_ = false;
  server_.serve(std::span(fds).subspan(kFirstOfServer));
  // The renewal checked the hold: the tick is done now, in this wake-up, without that check.
  if (renewed_ && !holding() && daemon_.core().tickAfterRenewal()) {
    nextTick_ = now + tickAfterRenewalNs();
    ticked = true;
  }
  renewed_ = false;
  // Fed only after the core's tick came back, so a core that hangs is restarted.
  if (ticked) platform::notifyWatchdog();
  // The check due before the next tick is made with this one, in the same wake-up.
  if (now >= nextAppMissingCheck_ || (ticked && nextAppMissingCheck_ < nextTick_)) {
    nextAppMissingCheck_ = nextPeriod(nextAppMissingCheck_, kAppMissingSeconds * kNsPerSecond, now);
    if (parts_.appMissingCheck) parts_.appMissingCheck();
  }
  return true;
}

int VGXGuardServer::run() {
  if (!start()) return 1;
  while (step()) {
  }
  return exitStatus_;
}

}  // namespace vigilix
