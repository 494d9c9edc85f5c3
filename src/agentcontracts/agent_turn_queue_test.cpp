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
  struct Row {
    const char* name;
    std::vector<Step> steps;
    const char* damaged = nullptr;  // the session's file before the first step
  };
  const Row rows[] = {
      {"a turn ends at its own stop", {{'P', "a"}, {'S', "a", {false, "a"}}}},
      {"a prompt typed during a turn is held from that turn's stop to its own",
       {{'P', "a"}, {'P', "a"}, {'S', "a", {true, "after:a"}}, {'S', "b", {false, "after:a"}}}},
      {"a prompt after a hand-over names the turn that runs, which ends at its stop",
       {{'P', "a"},
        {'P', "a"},
        {'S', "a", {true, "after:a"}},
        {'P', "b"},
        {'S', "b", {false, "b"}},
        {'P', "c"},
        {'S', "c", {false, "c"}}}},
      {"prompts typed during one turn are held for one turn after it",
       {{'P', "a"},
        {'P', "a"},
        {'P', "a"},
        {'S', "a", {true, "after:a"}},
        {'S', "b", {false, "after:a"}},
        {'P', "c"},
        {'S', "c", {false, "c"}}}},
      {"a prompt joined to the turn ends at its stop, a queued one waits",
       {{'P', "a"},
        {'P', "a"},
        {'S', "a", {false, "a"}, false},
        {'P', "b"},
        {'P', "b"},
        {'S', "b", {true, "after:b"}, true},
        {'S', "c", {false, "after:b"}}}},
      {"a turn cut short leaves nothing waiting",
       {{'P', "a"}, {'P', "b"}, {'S', "b", {false, "b"}}}},
      {"a file that does not read starts over",
       {{'P', "a"}, {'S', "a", {false, "a"}}},
       "7 maybe a"},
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
