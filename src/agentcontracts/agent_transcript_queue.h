#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vigilix {

// What Claude Code's session transcript (JSON lines) records of the prompts typed while a turn
// runs: each is queued ("enqueue"), then either given to the running turn at a tool's result
// ("remove") or taken up as a turn of its own after the turn's Stop ("dequeue"). Only the
// transcript tells the two apart; the hook events do not. Pure but for the file reads; any
// thread; any bytes are safe input.
namespace VGXAgentTranscriptQueue {

// How much of a transcript's end is read: its queue lines of the turn that stops are near it.
inline constexpr std::size_t tailBytes = 1 << 20;

// How many queued prompts `text` leaves waiting; `text` is the file's end, whose first line may
// be cut, unless `fromStart`. None when it records no queue at all: an older version, or a
// queue that lies before the text.
std::optional<std::size_t> promptsWaiting(std::string_view text, bool fromStart);

// The same of the regular file `transcript` (its last tailBytes; a link is not followed). None
// when it cannot be read. Claude Code writes its transcript a little after the fact, so while
// a prompt seems to wait the file is read again as it grows, up to `settle` from the call.
std::optional<std::size_t> promptsWaiting(const std::filesystem::path& transcript,
                                          std::chrono::milliseconds settle);

}  // namespace VGXAgentTranscriptQueue

}  // namespace vigilix
