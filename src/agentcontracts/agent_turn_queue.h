#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "agentcontracts/agent_files.h"

namespace vigilix {

// The prompts a person typed while a turn ran, for a tool that runs them as one turn of its own
// once that turn has stopped (Claude Code from 2.1.250 on): such a prompt's event comes at once
// and names the running turn, and the queued turn's own name first shows on its Stop. From
// 2.1.300 a prompt typed while a tool runs is joined to the running turn instead, with the same
// event and no Stop of its own; only the tool's transcript tells the two apart. The Stop of a
// turn with prompts typed during it ends that turn and the prompts joined to it, and hands its
// hold over to one next turn only while a prompt still waits (or when the transcript cannot
// tell), held under a name derived from the turn it followed; that turn's Stop, or the next
// prompt, ends the hand-over. One file per session in the counters' folder,
// "<waiting> <handed over> <last prompt>", updated under its lock; any thread.
namespace VGXAgentTurnQueue {

// What a Stop does with the session's hold: take it again under `corr` for a turn that waits,
// or release the hold taken under `corr`.
struct VGXAgentTurnStop {
  bool handsOver = false;
  std::string corr;

  bool operator==(const VGXAgentTurnStop&) const = default;
};

// A prompt naming `corr`: one naming the turn that runs may wait for a turn of its own.
std::expected<void, VGXAgentFileError> prompted(std::string_view session, const std::string& corr,
                                                const std::filesystem::path& folder);
// A Stop naming `corr`. `promptWaits`, asked only when prompts were typed during the turn, says
// whether one of them still waits for a turn of its own, or nothing when it cannot tell.
std::expected<VGXAgentTurnStop, VGXAgentFileError> stopped(
    std::string_view session, const std::string& corr, const std::filesystem::path& folder,
    const std::function<std::optional<bool>()>& promptWaits = {});
// The session ended: its file goes.
void forget(std::string_view session, const std::filesystem::path& folder);

}  // namespace VGXAgentTurnQueue

}  // namespace vigilix
