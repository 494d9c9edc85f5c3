// Requests per second through the command line's protocol server: holds
// answered at once by their handler, replays of a cached reply, and holds
// listings (the hold controller's among them). Each request is a whole JSON frame decoded,
// answered, encoded and cached, as the hub hands it over.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>
#include <vector>

#include "agents/agent_hold_controller.h"
#include "agents/cli_v2_codec.h"
#include "agents/cli_v2_server.h"
#include "platform/base/date.h"

namespace vigilix {
namespace {

constexpr std::int64_t kGen = 3;
// More distinct nonces than the cache holds, so requests keep evicting as
// a busy hub would.
constexpr std::size_t kDistinctNonces = 4096;

VGXCLIv2Reply ok() { return {.status = VGXCLIv2Status::ok}; }

std::vector<std::string> requestTexts(const VGXCLIv2Server& server, VGXCLIv2Verb verb) {
  std::vector<std::string> texts;
  texts.reserve(kDistinctNonces);
  for (std::size_t i = 0; i < kDistinctNonces; ++i) {
    VGXCLIv2Request request{.nonce = "bench-" + std::to_string(i), .verb = verb};
    if (verb == VGXCLIv2Verb::hold) {
      request.epoch = server.epoch();
      request.gen = kGen;
      request.id = "claude:session-" + std::to_string(i % 8);
      request.ttl = 900;
      request.pid = 4242;
      request.pidStart = 1767603600;
      request.tool = "claude";
      request.label = "Working on the build";
      request.corr = "c-" + std::to_string(i);
      request.seq = static_cast<std::int64_t>(i);
      request.toolVersion = "1.0.0";
    }
    texts.push_back(VGXCLIv2Codec::encodeRequest(request).value());
  }
  return texts;
}

void run(benchmark::State& state, VGXCLIv2Server& server, const std::vector<std::string>& texts) {
  platform::Date now = platform::Date(788000000);
  std::size_t next = 0;
  for (auto _ : state) {
    auto reply = server.handle(texts[next], now);
    if (!reply) state.SkipWithError("no reply");
    benchmark::DoNotOptimize(reply);
    next = (next + 1) % texts.size();
    now = now + 0.001;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_HoldAnsweredAtOnce(benchmark::State& state) {
  auto handlers = std::make_shared<VGXCLIv2Handlers>();
  handlers->set(VGXCLIv2Verb::hold, [](const VGXCLIv2Request&) { return ok(); });
  VGXCLIv2Server server(
      std::nullopt, [] { return kGen; }, handlers);
  run(state, server, requestTexts(server, VGXCLIv2Verb::hold));
}
BENCHMARK(BM_HoldAnsweredAtOnce);

void BM_CachedReplay(benchmark::State& state) {
  auto handlers = std::make_shared<VGXCLIv2Handlers>();
  handlers->set(VGXCLIv2Verb::hold, [](const VGXCLIv2Request&) { return ok(); });
  VGXCLIv2Server server(
      std::nullopt, [] { return kGen; }, handlers);
  const std::vector<std::string> one{requestTexts(server, VGXCLIv2Verb::hold).front()};
  run(state, server, one);
}
BENCHMARK(BM_CachedReplay);

// A listing of eight holds, as the hold controller gives it.
void BM_HoldsListing(benchmark::State& state) {
  auto handlers = std::make_shared<VGXCLIv2Handlers>();
  handlers->set(VGXCLIv2Verb::holds, [](const VGXCLIv2Request&) {
    VGXCLIv2Reply reply = ok();
    std::vector<VGXCLIv2HoldInfo> holds;
    for (int i = 0; i < 8; ++i) {
      holds.push_back({"claude:session-" + std::to_string(i), "claude", std::nullopt, 900 - i});
    }
    reply.holds = std::move(holds);
    return reply;
  });
  VGXCLIv2Server server(
      std::nullopt, [] { return kGen; }, handlers);
  run(state, server, requestTexts(server, VGXCLIv2Verb::holds));
}
BENCHMARK(BM_HoldsListing);

// `vigilix holds` against the hold controller with this many holds in its store: more than the
// frame carries, so the listing is cut to what fits.
void BM_HoldsListingOfTheController(benchmark::State& state) {
  auto store = std::make_shared<VGXAgentHoldStore>(86400);
  for (std::int64_t i = 0; i < state.range(0); ++i) {
    store->upsert(fmt::format("claude:{:08}-5218-43d7-a0dc-92a20b060f05", i), "claude",
                  "b09b1c62-eb82-4bad-a42d-125564e85a3c", 1, 4242, 1767603600, 1000, 600);
  }
  auto controller = std::make_shared<VGXAgentHoldController>(
      store, [] { return false; }, [](const std::vector<TriggerReason>&) {});
  auto handlers = std::make_shared<VGXCLIv2Handlers>();
  handlers->set(VGXCLIv2Verb::holds, [controller](const VGXCLIv2Request& request) {
    return controller->handle(request);
  });
  VGXCLIv2Server server(
      std::nullopt, [] { return kGen; }, handlers);
  run(state, server, requestTexts(server, VGXCLIv2Verb::holds));
}
BENCHMARK(BM_HoldsListingOfTheController)->Arg(60)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vigilix

BENCHMARK_MAIN();
