#include "cli/cli_agent_hook.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "agentcontracts/agent_hook_log.h"
#include "testing/agent_files_fixture.h"
#include "testing/cli/cli_fake_application.h"

namespace vigilix {
namespace {

using testing::FakeApplication;

class CLIAgentHookTest : public AgentFilesTest {
 protected:
  std::string run(VGXHookVerb verb, std::string_view payload, VGXCLIClient* client) {
    const VGXCLICommand command{
        .kind = VGXCLICommandKind::agent, .hookVerb = verb, .tool = "claude"};
    const VGXCLIHookContext context{
        .payload = std::vector<std::uint8_t>(payload.begin(), payload.end()),
        .agentProcess =
            [](std::string_view) {
              return VGXAgentProcessIdentity{4242, 1700};
            },
        .sequenceDirectory = root.home() / "state/agent-seq",
        .hooksLogFile = log,
    };
    return runAgentHook(command, client, context);
  }

  const std::filesystem::path log = root.home() / "state/agent-hooks.json";
};

// Claude Code 2.1.150's hook input as it sent it: no prompt id.
constexpr std::string_view kPayload =
    R"({"session_id":"2dd64f65-fb6d-48db-929e-97f1ceef976f","transcript_path":"/home/ada/.claud)"
    R"(e/projects/-home-ada-work/2dd64f65-fb6d-48db-929e-97f1ceef976f.jsonl","cwd":"/home/ada/w)"
    R"(ork","permission_mode":"default","hook_event_name":"UserPromptSubmit","prompt":"Fix the )"
    R"(cart test"}
)";
constexpr std::string_view kStopPayload =
    R"({"session_id":"2dd64f65-fb6d-48db-929e-97f1ceef976f","transcript_path":"/home/ada/.claud)"
    R"(e/projects/-home-ada-work/2dd64f65-fb6d-48db-929e-97f1ceef976f.jsonl","cwd":"/home/ada/w)"
    R"(ork","permission_mode":"default","effort":{"level":"xhigh"},"hook_event_name":"Stop","st)"
    R"(op_hook_active":false,"last_assistant_message":"Done.","background_tasks":[],"session_cr)"
    R"(ons":[]}
)";
constexpr std::string_view kEndPayload =
    R"({"session_id":"2dd64f65-fb6d-48db-929e-97f1ceef976f","transcript_path":"/home/ada/.claud)"
    R"(e/projects/-home-ada-work/2dd64f65-fb6d-48db-929e-97f1ceef976f.jsonl","cwd":"/home/ada/w)"
    R"(ork","hook_event_name":"SessionEnd","reason":"other"}
)";
const std::string kHoldID = "claude:2dd64f65-fb6d-48db-929e-97f1ceef976f";

TEST_F(CLIAgentHookTest, EventsBecomeHoldsAndReleasesAndEveryOutcomeIsLogged) {
  // An event of the same session before the row's own, answered by an application of this
  // launch epoch and stop generation.
  struct Earlier {
    VGXHookVerb verb;
    std::int64_t generation = 4;
  };
  using Earliers = std::vector<Earlier>;
  using Handled = std::vector<std::string>;  // the requests the application acted on, as JSON
  struct Row {
    const char* name;
    Earliers earlier;
    VGXHookVerb verb;
    std::string_view payload;
    std::function<void(FakeApplication&)> arrange;
    const char* result;
    Handled handled;
    const char* epoch = "EPOCH-1";
    std::optional<std::size_t> sent{};  // requests sent, when it matters
  };
  const auto none = [](FakeApplication&) {};
  const auto stopped = [](FakeApplication& app) { app.generation = 5; };
  // The counter's folder is a file: no counter can be kept.
  const auto noCounter = [this](FakeApplication&) {
    std::filesystem::create_directories(root.home() / "state");
    std::ofstream(root.home() / "state/agent-seq") << "not a folder";
  };
  const auto hold = [](const char* nonce, int seq, const char* epoch = "EPOCH-1") {
    return R"({"epoch":")" + std::string(epoch) + R"(","gen":4,"id":")" + kHoldID +
           R"(","nonce":")" + nonce + R"(","pid":4242,"pidStart":1700,"seq":)" +
           std::to_string(seq) + R"(,"tool":"claude","ttl":600,"v":2,"verb":"hold"})";
  };
  const auto release = [](int seq) {
    return R"({"id":")" + kHoldID + R"(","nonce":"n1","seq":)" + std::to_string(seq) +
           R"(,"tool":"claude","v":2,"verb":"release"})";
  };
  const std::string hold1 = hold("n2", 1);
  const Row rows[] = {
      {"start holds for the agent's process", Earliers{}, VGXHookVerb::start, kPayload, none, "ok",
       Handled{hold1}},
      {"a stop between epoch and hold ends the session's holding", Earliers{}, VGXHookVerb::start,
       kPayload, [](FakeApplication& app) { app.stopAfterEpoch = true; },
       "stale: stopped for this session", Handled{}},
      {"each start counts on, under the session's first epoch", Earliers{{VGXHookVerb::start}},
       VGXHookVerb::start, kPayload, none, "ok", Handled{hold("n1", 2)}, "EPOCH-1", 1},
      {"a person's stop outlasts the agent's next prompt", Earliers{{VGXHookVerb::start}},
       VGXHookVerb::start, kPayload, stopped, "stale: stopped for this session", Handled{}},
      {"and every prompt after it, which asks nothing",
       Earliers{{VGXHookVerb::start}, {VGXHookVerb::start, 5}}, VGXHookVerb::start, kPayload,
       stopped, "stopped for this session", Handled{}, "EPOCH-1", 0},
      {"a sub-agent of a stopped session holds nothing",
       Earliers{{VGXHookVerb::start}, {VGXHookVerb::start, 5}}, VGXHookVerb::start,
       R"({"session_id":"2dd64f65-fb6d-48db-929e-97f1ceef976f","agent_id":"a51c9e","agent_type":"Explore"})",
       stopped, "stopped for this session", Handled{}},
      {"a relaunched application starts the session over", Earliers{{VGXHookVerb::start}},
       VGXHookVerb::start, kPayload, none, "ok", Handled{hold("n2", 2, "EPOCH-2")}, "EPOCH-2"},
      {"a counter that cannot be kept counts 1", Earliers{}, VGXHookVerb::start, kPayload,
       noCounter, "ok (counted 1)", Handled{hold1}},
      {"and its stop releases that hold", Earliers{}, VGXHookVerb::stop, kStopPayload, noCounter,
       "ok (counted 1)", Handled{release(1)}},
      {"stop releases the start's hold with its seq", Earliers{{VGXHookVerb::start}},
       VGXHookVerb::stop, kStopPayload, none, "ok", Handled{release(1)}},
      {"a release the application ignored is logged so", Earliers{{VGXHookVerb::start}},
       VGXHookVerb::stop, kStopPayload,
       [](FakeApplication& app) { app.releaseMessage = "ignored: corr or seq mismatch"; },
       "ignored: corr or seq mismatch", Handled{release(1)}},
      {"end releases the whole session", Earliers{}, VGXHookVerb::end, kEndPayload, none, "ok",
       Handled{R"({"id":")" + kHoldID +
               R"(","label":"session-end","nonce":"n1","tool":"claude","v":2,"verb":"release"})"}},
      {"refused by policy", Earliers{}, VGXHookVerb::start, kPayload,
       [](FakeApplication& app) {
         app.statuses[VGXCLIv2Verb::hold] = VGXCLIv2Status::policyDenied;
       },
       "policyDenied", Handled{hold1}},
      {"refused with a reason", Earliers{}, VGXHookVerb::stop, kStopPayload,
       [](FakeApplication& app) { app.statuses[VGXCLIv2Verb::release] = VGXCLIv2Status::error; },
       "error: missing id", Handled{release(0)}},
      {"no application", Earliers{}, VGXHookVerb::start, kPayload,
       [](FakeApplication& app) { app.running = false; }, "no reply", Handled{}},
      {"empty input", Earliers{}, VGXHookVerb::start, "", none, "no payload", Handled{}},
      {"no session in the payload", Earliers{}, VGXHookVerb::start,
       R"({"hook_event_name":"UserPromptSubmit","prompt":"Fix it"})", none, "no session in payload",
       Handled{}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(root.home() / "state");
    for (const Earlier& earlier : row.earlier) {
      FakeApplication app;
      app.generation = earlier.generation;
      VGXCLIClient client(app, 1, testing::countingNonces());
      run(earlier.verb, kPayload, &client);
    }
    FakeApplication app(row.epoch);
    row.arrange(app);
    VGXCLIClient client(app, 1, testing::countingNonces());
    EXPECT_EQ(run(row.verb, row.payload, &client), row.result);
    std::vector<std::string> handled;
    for (const auto& request : app.handled)
      handled.push_back(*VGXCLIv2Codec::encodeRequest(request));
    EXPECT_EQ(handled, row.handled);
    if (row.sent) {
      EXPECT_EQ(app.sent.size(), *row.sent);
    }
    const auto records = VGXAgentHookLog::read(log);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back(), (VGXAgentHookRecord{"2026-12-09T12:03:16.250Z", "claude",
                                                  std::string(rawValue(row.verb)), row.result}));
  }
}

TEST_F(CLIAgentHookTest, WithoutABusTheEventIsOnlyLogged) {
  EXPECT_EQ(run(VGXHookVerb::start, kPayload, nullptr), "no session bus");
  EXPECT_EQ(VGXAgentHookLog::read(log).size(), 1u);
}

}  // namespace
}  // namespace vigilix
