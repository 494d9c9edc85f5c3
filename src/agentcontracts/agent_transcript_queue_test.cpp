#include "agentcontracts/agent_transcript_queue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "testing/agent_files_fixture.h"

namespace vigilix {
namespace {

using VGXAgentTranscriptQueue::promptsWaiting;

// A queue line as Claude Code writes it; a removal in 2.1.150 names no prompt.
std::string queued(const std::string& operation, const std::string& prompt = "") {
  std::string line = R"({"type":"queue-operation","operation":")" + operation +
                     R"(","timestamp":"2026-12-13T21:08:15.074Z","sessionId":"25f46262")";
  if (!prompt.empty()) line += R"(,"content":")" + prompt + '"';
  if (operation == "remove" && !prompt.empty()) line += R"(,"reason":"absorbed_mid_turn")";
  return line + "}\n";
}
std::string enqueue(const std::string& prompt) { return queued("enqueue", prompt); }
std::string absorbed(const std::string& prompt) { return queued("remove", prompt); }
const std::string kDequeue = queued("dequeue");
const std::string kRemove150 = queued("remove");
const std::string kPrompt =
    R"({"parentUuid":null,"promptId":"7c5a3c8c","type":"user","message":{"role":"user",)"
    R"("content":"TOOLTURN fix the cart test"},"sessionId":"25f46262","version":"2.1.346"})"
    "\n";

TEST(AgentTranscriptQueueTest, CountsThePromptsStillQueued) {
  struct Row {
    const char* name;
    std::string text;
    std::optional<std::size_t> waiting;
    bool fromStart = true;
  };
  const Row rows[] = {
      {"a prompt joined at a tool's result", kPrompt + enqueue("JOINED") + absorbed("JOINED"), 0},
      {"two typed while the model answers", kPrompt + enqueue("TWO") + enqueue("THREE"), 2},
      {"an earlier turn's queue was taken up", enqueue("TWO") + kDequeue + kPrompt + enqueue("X"),
       1},
      {"2.1.150 names no prompt it removes", enqueue("JOINED") + kRemove150, 0},
      {"the prompt absorbed is the one named", enqueue("A") + enqueue("B") + absorbed("B"), 1},
      {"a removal from before the text", absorbed("OLD") + enqueue("NEW"), 1},
      {"no queue recorded", kPrompt, std::nullopt},
      {"a line still being written", enqueue("A") + absorbed("A").substr(0, 60), 1},
      {"a file's end may begin mid-line", enqueue("A") + kPrompt, std::nullopt, false},
      {"a queue word that is no queue line", R"({"type":"user","content":"queue-operation"})",
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(promptsWaiting(row.text, row.fromStart), row.waiting);
  }
}

class AgentTranscriptFileTest : public AgentFilesTest {
 protected:
  const std::filesystem::path file = root.home() / "transcript.jsonl";
  static constexpr std::chrono::milliseconds kNoWait{0};
};

TEST_F(AgentTranscriptFileTest, ReadsOnlyTheToolsOwnFileEnd) {
  const std::filesystem::path link = root.home() / "link.jsonl";
  const std::filesystem::path fifo = root.home() / "fifo.jsonl";
  std::ofstream(file) << std::string(VGXAgentTranscriptQueue::tailBytes, '\n') << enqueue("A")
                      << enqueue("B") << absorbed("B");
  std::filesystem::create_symlink(file, link);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path far = root.home() / "far.jsonl";
  std::ofstream(far) << enqueue("A") << std::string(VGXAgentTranscriptQueue::tailBytes, '\n');
  struct Row {
    std::filesystem::path path;
    std::optional<std::size_t> waiting;
  };
  const Row rows[] = {{file, 1},
                      {link, std::nullopt},
                      {fifo, std::nullopt},
                      {root.home() / "missing.jsonl", std::nullopt},
                      {"transcript.jsonl", std::nullopt},
                      {far, std::nullopt}};
  for (const Row& row : rows) {
    EXPECT_EQ(promptsWaiting(row.path, kNoWait), row.waiting) << row.path;
  }
}

// Claude Code writes a line a little after the fact: one written while the hook reads counts.
TEST_F(AgentTranscriptFileTest, ALineWrittenWhileTheHookReadsCounts) {
  std::ofstream(file) << kPrompt << enqueue("JOINED");
  std::thread tool([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ofstream(file, std::ios::app) << absorbed("JOINED");
  });
  EXPECT_EQ(promptsWaiting(file, std::chrono::seconds(30)), 0u);
  tool.join();
  std::ofstream(file, std::ios::app) << enqueue("QUEUED");
  EXPECT_EQ(promptsWaiting(file, kNoWait), 1u);
}

}  // namespace
}  // namespace vigilix
