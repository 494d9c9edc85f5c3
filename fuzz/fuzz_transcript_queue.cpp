// Any bytes of a transcript's end either record no queue or leave waiting at most as many
// prompts as they hold queue lines that name an enqueue, whether or not their first line counts.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "agentcontracts/agent_transcript_queue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::size_t enqueues = 0;
  for (auto at = text.find("enqueue"); at != std::string_view::npos;
       at = text.find("enqueue", at + 1)) {
    ++enqueues;
  }
  for (const bool fromStart : {true, false}) {
    const auto waiting = vigilix::VGXAgentTranscriptQueue::promptsWaiting(text, fromStart);
    if (!waiting) continue;
    if (text.find("queue-operation") == std::string_view::npos || *waiting > enqueues) {
      std::abort();
    }
  }
  return 0;
}
