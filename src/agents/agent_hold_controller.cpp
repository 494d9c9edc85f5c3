#include "agents/agent_hold_controller.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>
#include <utility>

#include "agents/agent_hold_lifetime.h"
#include "agents/cli_v2_codec.h"
#include "managedkeys/managed_keys.h"
#include "platform/base/test_settings.h"
#include "platform/base/text.h"
#include "platform/runloop/clock.h"
#include "platform/runloop/dispatch_queue.h"
#include "platform/runloop/main_thread_check.h"
#include "platform/runloop/weakly.h"
#include "policy/policy_gate.h"

namespace vigilix {

namespace {

// The protocol's limit on a listed hold's tool, in user-perceived characters.
constexpr std::size_t kListedToolLimit = 32;

VGXCLIv2Reply replyWith(VGXCLIv2Status status, std::optional<std::string> message = {}) {
  VGXCLIv2Reply reply;
  reply.status = status;
  reply.message = std::move(message);
  return reply;
}

// Holds count the time since boot, suspend included, so that setting the wall clock neither ends
// a turn's hold early nor keeps one past its length.
double bootSeconds() {
  return static_cast<double>(platform::Clock::current().continuousNanoseconds()) / 1e9;
}

double defaultTTLFor(const std::string& tool) {
  return static_cast<double>(VGXAgentHoldLifetime::defaultSeconds(tool));
}

}  // namespace

VGXAgentHoldController::VGXAgentHoldController(std::shared_ptr<VGXAgentHoldStore> store,
                                               PolicyDenied isPolicyDenied, OnChange onChange)
    : store_(std::move(store)),
      isPolicyDenied_(std::move(isPolicyDenied)),
      onChange_(std::move(onChange)) {}

VGXAgentHoldController::~VGXAgentHoldController() {
  if (expiryTimer_) expiryTimer_->invalidate();
  cancelProcessSources();
}

bool VGXAgentHoldController::defaultPolicyDenied() {
  VIGILIX_DCHECK_MAIN_THREAD();
  return VGXPolicyRuntime::enforcedBool(kDisableAgentHooksKey) == true;
}

std::string VGXAgentHoldController::toolFromHoldID(std::string_view id) {
  return std::string(id.substr(0, id.find(':')));
}

void VGXAgentHoldController::start(VGXCLIv2Handlers& handlers) {
  VIGILIX_DCHECK_MAIN_THREAD();
  const std::weak_ptr<VGXAgentHoldController> weak = weak_from_this();
  for (const VGXCLIv2Verb verb : {VGXCLIv2Verb::hold, VGXCLIv2Verb::release, VGXCLIv2Verb::holds}) {
    handlers.set(verb, [weak](const VGXCLIv2Request& request) {
      if (const auto controller = weak.lock()) return controller->handle(request);
      return replyWith(VGXCLIv2Status::error);
    });
  }
  sweepWhileHeld();
}

VGXCLIv2Reply VGXAgentHoldController::handle(const VGXCLIv2Request& request) {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (isPolicyDenied_()) {
    clearAll();
    return replyWith(VGXCLIv2Status::policyDenied);
  }
  switch (request.verb) {
    case VGXCLIv2Verb::holds:
      return handleHolds();
    case VGXCLIv2Verb::release:
      return handleRelease(request);
    case VGXCLIv2Verb::hold:
      return handleHold(request);
    case VGXCLIv2Verb::doctor:
    case VGXCLIv2Verb::epoch:
      break;
  }
  return replyWith(VGXCLIv2Status::unknownVerb);
}

VGXCLIv2Reply VGXAgentHoldController::handleHolds() const {
  const double now = bootSeconds();
  const auto holds = store_->snapshot();
  std::vector<VGXCLIv2HoldInfo> listed;
  listed.reserve(holds.size());
  for (const auto& [id, hold] : holds) {
    const double left = std::trunc(hold.expiresAt - now);
    // A tool named after a long hold id would make the whole listing
    // unencodable; the listing shows as much of it as the protocol carries.
    listed.push_back(VGXCLIv2HoldInfo{
        .id = hold.id,
        .tool = std::string(platform::prefixGraphemes(hold.tool, kListedToolLimit)),
        .label = std::nullopt,
        .expiresIn = static_cast<std::int64_t>(std::max(left, 0.0)),
    });
  }
  std::ranges::sort(listed, {}, &VGXCLIv2HoldInfo::id);
  VGXCLIv2Reply reply = replyWith(VGXCLIv2Status::ok);
  reply.holds = std::move(listed);
  fitHoldsInFrame(reply);
  return reply;
}

// Keeps the frame limit: the listing shows the holds that fit, whatever the nonce, epoch and
// generation the server puts in, and its message says how many more there are. The longest list
// that fits is searched by halves among the few a frame can carry, so the cost grows with the
// frame rather than with the holds.
void VGXAgentHoldController::fitHoldsInFrame(VGXCLIv2Reply& reply) {
  VGXCLIv2Reply widest = reply;
  widest.nonce = std::string(64, 'x');
  widest.epoch = std::string(64, 'x');
  widest.gen = std::numeric_limits<std::int64_t>::max();
  const std::vector<VGXCLIv2HoldInfo> all = std::move(*widest.holds);
  const auto fits = [&](std::size_t count) {
    widest.holds.emplace(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
    widest.message = count == all.size()
                         ? std::nullopt
                         : std::optional(fmt::format("{} more", all.size() - count));
    return VGXCLIv2Codec::encodeReply(widest).has_value();
  };
  if (fits(all.size())) return;
  // Every listed hold takes at least the bytes of one with a one-letter id and nothing more.
  static const std::size_t kLeastHoldBytes = [] {
    VGXCLIv2Reply least = replyWith(VGXCLIv2Status::ok);
    least.holds.emplace(1, VGXCLIv2HoldInfo{.id = "x"});
    const auto one = VGXCLIv2Codec::encodeReply(least);
    least.holds->push_back(VGXCLIv2HoldInfo{.id = "x"});
    const auto two = VGXCLIv2Codec::encodeReply(least);
    return one && two && two->size() > one->size() ? two->size() - one->size() : std::size_t{1};
  }();
  std::size_t fitting = 0;  // fits; the empty listing always does
  std::size_t over = std::min(all.size(), VGXCLIv2Codec::maxFrameBytes / kLeastHoldBytes + 1);
  while (over - fitting > 1) {
    const std::size_t middle = fitting + (over - fitting) / 2;
    (fits(middle) ? fitting : over) = middle;
  }
  reply.holds.emplace(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(fitting));
  reply.message = fmt::format("{} more", all.size() - fitting);
}

VGXCLIv2Reply VGXAgentHoldController::handleRelease(const VGXCLIv2Request& request) {
  if (!request.id || request.id->empty()) return replyWith(VGXCLIv2Status::error, "missing id");
  std::optional<std::string> ignored;
  if (request.label == "session-end") {
    store_->releaseWithPrefix(*request.id);
  } else {
    // Late or repeated events are answered ok whatever the store decided, so
    // a hook never fails on them; the message tells its log that the hold stays.
    const VGXAgentReleaseResult result =
        store_->release(*request.id, request.corr, request.seq.value_or(0));
    if (result.kind == VGXAgentReleaseResult::Case::ignored) ignored = "ignored: " + result.reason;
  }
  dropStaleProcessSources();
  publish();
  return replyWith(VGXCLIv2Status::ok, std::move(ignored));
}

VGXCLIv2Reply VGXAgentHoldController::handleHold(const VGXCLIv2Request& request) {
  if (!request.id || request.id->empty()) return replyWith(VGXCLIv2Status::error, "missing id");
  const std::string tool = request.tool ? *request.tool : toolFromHoldID(*request.id);
  const double ttl = request.ttl ? static_cast<double>(*request.ttl) : defaultTTLFor(tool);
  store_->upsert(*request.id, tool, request.corr, request.seq.value_or(0), request.pid,
                 request.pidStart, bootSeconds(), ttl);
  if (request.pid) watchProcess(*request.pid, request.pidStart);
  publish();
  return replyWith(VGXCLIv2Status::ok);
}

void VGXAgentHoldController::sweepWhileHeld() {
  // Nothing held, nothing to end: the program is not woken for it.
  const bool held = !store_->snapshot().empty();
  if (held == (expiryTimer_ != nullptr)) return;
  if (!held) {
    expiryTimer_->invalidate();
    expiryTimer_.reset();
    return;
  }
  // Common modes: holds keep expiring while a menu is open.
  expiryTimer_ = platform::RunLoop::main().scheduleTimer(
      platform::testSeconds(platform::TestSetting::holdSweep).value_or(sweepInterval), true,
      platform::weakly(this, [](VGXAgentHoldController& controller) { controller.tick(); }),
      platform::RunLoopMode::Common);
}

void VGXAgentHoldController::watchProcess(std::int32_t pid, std::optional<std::int64_t> pidStart) {
  std::lock_guard lock(lock_);
  // The first watch of a process keeps its start time.
  if (processSources_.contains(pid) || pid < 2) return;
  // No source for a process that is gone: its holds end by expiry.
  auto source = platform::DispatchProcessSource::make(pid, platform::DispatchQueue::main());
  if (!source) return;
  source->setEventHandler(
      platform::weakly(this, [pid, pidStart](VGXAgentHoldController& controller) {
        controller.processExited(pid, pidStart);
      }));
  source->resume();
  processSources_.emplace(pid, std::move(source));
}

void VGXAgentHoldController::processExited(std::int32_t pid, std::optional<std::int64_t> pidStart) {
  store_->releaseProcess(pid, pidStart);
  std::shared_ptr<platform::DispatchProcessSource> ended;
  {
    std::lock_guard lock(lock_);
    if (const auto found = processSources_.find(pid); found != processSources_.end()) {
      ended = std::move(found->second);
      processSources_.erase(found);
    }
  }
  if (ended) ended->cancel();
  publish();
}

void VGXAgentHoldController::dropStaleProcessSources() {
  std::unordered_set<std::int32_t> held;
  for (const auto& [id, hold] : store_->snapshot()) {
    if (hold.pid) held.insert(*hold.pid);
  }
  std::vector<std::shared_ptr<platform::DispatchProcessSource>> stale;
  {
    std::lock_guard lock(lock_);
    for (auto entry = processSources_.begin(); entry != processSources_.end();) {
      if (held.contains(entry->first)) {
        ++entry;
      } else {
        stale.push_back(std::move(entry->second));
        entry = processSources_.erase(entry);
      }
    }
  }
  for (const auto& source : stale) source->cancel();
}

void VGXAgentHoldController::cancelProcessSources() {
  VIGILIX_DCHECK_MAIN_THREAD();
  std::unordered_map<std::int32_t, std::shared_ptr<platform::DispatchProcessSource>> all;
  {
    std::lock_guard lock(lock_);
    all.swap(processSources_);
  }
  for (const auto& [pid, source] : all) source->cancel();
}

void VGXAgentHoldController::clearAll() {
  VIGILIX_DCHECK_MAIN_THREAD();
  store_->removeAll();
  cancelProcessSources();
  sweepWhileHeld();
  onChange_({});
}

void VGXAgentHoldController::tick() {
  VIGILIX_DCHECK_MAIN_THREAD();
  enforcePolicy();
  if (store_->sweep(bootSeconds()).empty()) return;
  dropStaleProcessSources();
  publish();
}

void VGXAgentHoldController::enforcePolicy() {
  if (isPolicyDenied_() && !store_->snapshot().empty()) clearAll();
}

void VGXAgentHoldController::publish() {
  sweepWhileHeld();
  onChange_(store_->activeReasons());
}

}  // namespace vigilix
