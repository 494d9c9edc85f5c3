#include "agentcontracts/agent_turn_queue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "testing/agent_files_fixture.h"

namespace vigilix {
namespace {

using VGXAgentTurnQueue::VGXAgentTurnStop;

class AgentTurnQueueTest : public AgentFilesTest {
 protected:
  const std::filesystem::path folder = root.home() / "state/agent-seq";
};

TEST_F(AgentTurnQueueTest, EachStopEndsItsTurnOrHandsTheHoldToAPromptThatWaits) {
  // A prompt ('P') or a Stop ('S') naming a turn; what a Stop answers.
  struct Step {
    char event;
    std::string turn;
    VGXAgentTurnStop stop = {};
    std::optional<bool> promptWaits = std::nullopt;  // what the tool's transcript tells
  };
  const auto prompt = [](std::string turn) { return Step{'P', std::move(turn)}; };
  const auto stop = [](std::string turn, bool handsOver, std::string corr,
                       std::optional<bool> promptWaits = std::nullopt) {
    return Step{'S', std::move(turn), {handsOver, std::move(corr)}, promptWaits};
  };
  struct Row {
    const char* name;
    std::vector<Step> steps;
    const char* damaged = nullptr;  // the session's file before the first step
  };
  const Row rows[] = {
      {"a turn ends at its own stop", {prompt("a"), stop("a", false, "a")}},
      {"a prompt typed during a turn is held from that turn's stop to its own",
       {prompt("a"), prompt("a"), stop("a", true, "after:a"), stop("b", false, "after:a")}},
      {"a prompt after a hand-over names the turn that runs, which ends at its stop",
       {prompt("a"), prompt("a"), stop("a", true, "after:a"), prompt("b"), stop("b", false, "b"),
        prompt("c"), stop("c", false, "c")}},
      {"prompts typed during one turn are held for one turn after it",
       {prompt("a"), prompt("a"), prompt("a"), stop("a", true, "after:a"),
        stop("b", false, "after:a"), prompt("c"), stop("c", false, "c")}},
      {"a prompt joined to the turn ends at its stop, a queued one waits",
       {prompt("a"), prompt("a"), stop("a", false, "a", false), prompt("b"), prompt("b"),
        stop("b", true, "after:b", true), stop("c", false, "after:b")}},
      {"a turn cut short leaves nothing waiting",
       {prompt("a"), prompt("b"), stop("b", false, "b")}},
      {"a file that does not read starts over", {prompt("a"), stop("a", false, "a")}, "7 maybe a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(folder);
    const std::string session = std::string("claude:") + row.name;
    if (row.damaged) {
      ASSERT_TRUE(VGXAgentTurnQueue::prompted(session, "x", folder));
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ofstream(entry.path()) << row.damaged;
      }
    }
    for (const Step& step : row.steps) {
      if (step.event == 'P') {
        EXPECT_TRUE(VGXAgentTurnQueue::prompted(session, step.turn, folder));
      } else {
        const auto told = [&] { return step.promptWaits; };
        EXPECT_EQ(VGXAgentTurnQueue::stopped(session, step.turn, folder, told), step.stop)
            << step.turn;
      }
    }
    VGXAgentTurnQueue::forget(session, folder);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
  }
}

}  // namespace
}  // namespace vigilix
