#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agenttools/agent_tool_table.h"

namespace vigilix {

// Exactly "claude", "codex", "grok", "cursor" or "gemini" (case counts); none otherwise.
std::optional<VGXAgentTool> agentToolFromRawValue(std::string_view rawValue);
std::string_view rawValue(VGXAgentTool tool);

// Localized texts for the settings.
std::string displayName(VGXAgentTool tool);
std::string stayAwakeNote(VGXAgentTool tool);

std::string_view rawValue(VGXHookVerb verb);

// The tool's events in the order entries are added and examined.
std::span<const VGXHookEvent> hookEvents(VGXAgentTool tool);

// The events the installed version of the tool reads, in table order; `version` none when it
// could not be told. An event a version does not know can make the tool skip the whole file.
std::vector<VGXHookEvent> hookEventsFor(VGXAgentTool tool,
                                        const std::optional<std::string>& version);

// Whether a version text ("2.1.78 (Claude Code)", "codex-cli 0.150.0") is at least `least`;
// false when it holds no version.
bool versionAtLeast(std::string_view version, std::string_view least);

// The version a program names in what it prints for --version, wherever it prints it: the first
// line whose first or last word is a version ("2.1.77 (Claude Code)", "codex-cli 0.123.0",
// "v0.26.0"), so that a warning printed first is read past. Just the number: "2.1.77".
std::optional<std::string> versionNamedIn(std::string_view output);

// The name of the tool's command-line program ("claude", "codex", "cursor-agent", ...).
std::string_view executableName(VGXAgentTool tool);

// The tool's hooks file under a home folder (".claude/settings.json", ...).
std::filesystem::path hooksFileURL(VGXAgentTool tool, const std::filesystem::path& home);
// The folder whose absence means the tool is not set up: the hooks file's parent, for grok
// its grandparent (".grok" holds "hooks/vigilix.json").
std::filesystem::path toolFolderURL(VGXAgentTool tool, const std::filesystem::path& hooksFile);

}  // namespace vigilix
