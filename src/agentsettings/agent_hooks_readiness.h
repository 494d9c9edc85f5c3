#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "agenthooks/agent_tool.h"
#include "agentsettings/agent_tool_versions.h"

namespace vigilix {

// What keeps hooks that are in the tool's file from running, as far as the application can
// tell from the versions found and the tool's own settings under `home`.
namespace VGXAgentHooksReadiness {

// Why the hooks cannot run yet, in words for the row and the health line: a version found
// that runs hooks only with a switch set in its own settings, while it is not set, or none of
// ours at all; or a Codex that skips hooks it keeps no trust for, or a trust given to them
// before they changed, until they are trusted. Empty: nothing known.
std::string blockedNote(VGXAgentTool tool, const VGXAgentPrograms& programs,
                        const std::filesystem::path& home);

// Whether a version found asks the person to trust new hooks in its own interface.
bool asksForTrust(VGXAgentTool tool, const VGXAgentPrograms& programs);

}  // namespace VGXAgentHooksReadiness

}  // namespace vigilix
