#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vigilix {

// The coding-agent tools whose own configuration files carry our hooks; one row each below,
// in this order.
enum class VGXAgentTool { claude, codex, grok, cursor, gemini };

// What a hook asks of the command-line tool.
enum class VGXHookVerb { start, stop, end };

struct VGXHookEvent {
  std::string_view name;  // as the tool spells it; case counts
  VGXHookVerb verb;
  // Joined the table after files were installed without it: such a file is ours to update.
  bool addedLater = false;
  // The tool's first version that reads the event; empty: every version with hooks.
  std::string_view since = {};
  // Not needed for a turn's hold (a normal turn ends at its Stop anyway): left out when the
  // installed version cannot be told.
  bool optional = false;
};

// How a hooks file lists what runs for each event name under its "hooks" object.
enum class VGXHooksFileFormat {
  groups,   // groups {"hooks": [entry, ...], ...}
  entries,  // the entries themselves; a file we start holds "version": 1
};

using VGXAgentToolNames = std::span<const std::string_view>;

// Everything the application and the command-line tool know of one agent tool. No field has a
// default and the table is compiled with missing initializers as errors, so a row that leaves
// a field out does not build.
struct VGXAgentToolFacts {
  VGXAgentTool tool;
  std::string_view rawValue;  // as the hooks and the wire name the tool; case counts
  const char* displayName;    // in the settings (localized) and the status line
  const char* stayAwakeNote;  // the settings' footer, localized
  const char* noteComment;    // its translators' comment
  // How its process shows on Linux: a native build under one of `executables` (the first is its
  // command-line program) or kept under one of `versionFolders`; or a script that a JavaScript
  // runtime runs, found by one of `packages` in its path.
  VGXAgentToolNames executables;
  VGXAgentToolNames versionFolders;
  VGXAgentToolNames packages;
  // node with any argument that holds the raw value, in any case, is the tool.
  bool nodeNamingItIsTheTool;
  // The payload's keys, first usable value taken: the session, and the prompt or turn.
  VGXAgentToolNames sessionKeys;
  VGXAgentToolNames correlationKeys;
  // Names its turns and runs a prompt typed during one as a turn of its own.
  bool queuesPrompts;
  // How long a hold that asks for no length lasts: tools whose hooks fire only at a turn's
  // edges get longer.
  std::int64_t defaultHoldSeconds;
  std::string_view toolFolder;  // under the home folder; its absence means not set up
  std::string_view hooksFile;   // under the tool folder
  VGXHooksFileFormat hooksFileFormat;
  // In the order entries are added and examined. Every event that ends a turn releases it,
  // also one that ends it with an API error or a cancellation, so that the hold does not
  // outlast the turn. Only events the tool documents, and only from the version that added
  // them (its changelog): Claude Code 1.0.82 to 2.1.100 skips a whole settings file over a
  // hooks key it does not know.
  std::span<const VGXHookEvent> events;
};

namespace agent_tool_rows {

inline constexpr std::string_view kSessionKeys[] = {"session_id", "sessionId"};

inline constexpr const char* kTurnNote =
    "Stays awake while a turn runs, for up to 10 minutes after the last prompt, even if the "
    "turn is still running.";
inline constexpr const char* kTurnNoteComment = "Claude/Codex/Grok agent-mode footer";

// npm installs Claude Code's native build as "claude.exe".
inline constexpr std::string_view kClaudeExecutables[] = {"claude", "claude.exe"};
inline constexpr std::string_view kClaudeFolders[] = {"/claude/versions/"};
inline constexpr std::string_view kClaudePackages[] = {"/@anthropic-ai/claude-code/"};
inline constexpr std::string_view kClaudeCorrelationKeys[] = {"prompt_id", "promptId"};
inline constexpr VGXHookEvent kClaudeEvents[] = {
    {"UserPromptSubmit", VGXHookVerb::start, false, "1.0.54"},
    {"Stop", VGXHookVerb::stop},
    {"StopFailure", VGXHookVerb::stop, false, "2.1.78", true},
    {"SessionEnd", VGXHookVerb::end, false, "1.0.85"}};

inline constexpr std::string_view kCodexExecutables[] = {"codex", "codex-x86_64-unknown-linux-musl",
                                                         "codex-aarch64-unknown-linux-musl"};
inline constexpr std::string_view kCodexPackages[] = {"/@openai/codex/"};
inline constexpr std::string_view kCodexCorrelationKeys[] = {"turn_id", "turnId"};
inline constexpr VGXHookEvent kCodexEvents[] = {
    {"UserPromptSubmit", VGXHookVerb::start, false, "0.116.0"},
    {"Stop", VGXHookVerb::stop},
    {"Interrupt", VGXHookVerb::stop, false, "0.150.0", true},
    {"SessionEnd", VGXHookVerb::end, false, "0.145.0"}};

inline constexpr std::string_view kGrokExecutables[] = {"grok"};
inline constexpr std::string_view kGrokPackages[] = {"/@vibe-kit/grok-cli/"};
inline constexpr std::string_view kGrokCorrelationKeys[] = {"promptId", "prompt_id"};
inline constexpr VGXHookEvent kGrokEvents[] = {{"UserPromptSubmit", VGXHookVerb::start},
                                               {"Stop", VGXHookVerb::stop},
                                               {"StopFailure", VGXHookVerb::stop, true},
                                               {"StopCancelled", VGXHookVerb::stop},
                                               {"SessionEnd", VGXHookVerb::end}};

// "cursor" is the editor, which runs the agent too.
inline constexpr std::string_view kCursorExecutables[] = {"cursor-agent", "cursor"};
inline constexpr std::string_view kCursorFolders[] = {"/cursor-agent/versions/"};
inline constexpr std::string_view kCursorPackages[] = {"/cursor-agent/"};
inline constexpr std::string_view kCursorSessionKeys[] = {
    "conversation_id", "conversationId", "session_id", "sessionId", "session_key", "sessionKey"};
inline constexpr VGXHookEvent kCursorEvents[] = {{"beforeSubmitPrompt", VGXHookVerb::start},
                                                 {"stop", VGXHookVerb::stop},
                                                 {"sessionEnd", VGXHookVerb::end}};

inline constexpr std::string_view kGeminiExecutables[] = {"gemini"};
inline constexpr std::string_view kGeminiPackages[] = {"/@google/gemini-cli/"};
inline constexpr VGXHookEvent kGeminiEvents[] = {{"SessionStart", VGXHookVerb::start},
                                                 {"SessionEnd", VGXHookVerb::end}};

}  // namespace agent_tool_rows

#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wmissing-field-initializers"
inline constexpr VGXAgentToolFacts kAgentToolTable[] = {
    {.tool = VGXAgentTool::claude,
     .rawValue = "claude",
     .displayName = "Claude Code",
     .stayAwakeNote = agent_tool_rows::kTurnNote,
     .noteComment = agent_tool_rows::kTurnNoteComment,
     .executables = agent_tool_rows::kClaudeExecutables,
     .versionFolders = agent_tool_rows::kClaudeFolders,
     .packages = agent_tool_rows::kClaudePackages,
     .nodeNamingItIsTheTool = false,
     .sessionKeys = agent_tool_rows::kSessionKeys,
     .correlationKeys = agent_tool_rows::kClaudeCorrelationKeys,
     .queuesPrompts = true,
     .defaultHoldSeconds = 600,
     .toolFolder = ".claude",
     .hooksFile = "settings.json",
     .hooksFileFormat = VGXHooksFileFormat::groups,
     .events = agent_tool_rows::kClaudeEvents},
    {.tool = VGXAgentTool::codex,
     .rawValue = "codex",
     .displayName = "Codex",
     .stayAwakeNote = agent_tool_rows::kTurnNote,
     .noteComment = agent_tool_rows::kTurnNoteComment,
     .executables = agent_tool_rows::kCodexExecutables,
     .versionFolders = {},
     .packages = agent_tool_rows::kCodexPackages,
     .nodeNamingItIsTheTool = false,
     .sessionKeys = agent_tool_rows::kSessionKeys,
     .correlationKeys = agent_tool_rows::kCodexCorrelationKeys,
     .queuesPrompts = false,
     .defaultHoldSeconds = 600,
     .toolFolder = ".codex",
     .hooksFile = "hooks.json",
     .hooksFileFormat = VGXHooksFileFormat::groups,
     .events = agent_tool_rows::kCodexEvents},
    {.tool = VGXAgentTool::grok,
     .rawValue = "grok",
     .displayName = "Grok",
     .stayAwakeNote = agent_tool_rows::kTurnNote,
     .noteComment = agent_tool_rows::kTurnNoteComment,
     .executables = agent_tool_rows::kGrokExecutables,
     .versionFolders = {},
     .packages = agent_tool_rows::kGrokPackages,
     .nodeNamingItIsTheTool = false,
     .sessionKeys = agent_tool_rows::kSessionKeys,
     .correlationKeys = agent_tool_rows::kGrokCorrelationKeys,
     .queuesPrompts = false,
     .defaultHoldSeconds = 600,
     .toolFolder = ".grok",
     .hooksFile = "hooks/vigilix.json",
     .hooksFileFormat = VGXHooksFileFormat::groups,
     .events = agent_tool_rows::kGrokEvents},
    {.tool = VGXAgentTool::cursor,
     .rawValue = "cursor",
     .displayName = "Cursor",
     .stayAwakeNote = "Stays awake while a turn runs, for up to 60 minutes after the last "
                      "prompt, even if the turn is still running.",
     .noteComment = "Cursor agent-mode footer",
     .executables = agent_tool_rows::kCursorExecutables,
     .versionFolders = agent_tool_rows::kCursorFolders,
     .packages = agent_tool_rows::kCursorPackages,
     .nodeNamingItIsTheTool = false,
     .sessionKeys = agent_tool_rows::kCursorSessionKeys,
     .correlationKeys = {},
     .queuesPrompts = false,
     .defaultHoldSeconds = 3'600,
     .toolFolder = ".cursor",
     .hooksFile = "hooks.json",
     .hooksFileFormat = VGXHooksFileFormat::entries,
     .events = agent_tool_rows::kCursorEvents},
    {.tool = VGXAgentTool::gemini,
     .rawValue = "gemini",
     .displayName = "Gemini CLI",
     .stayAwakeNote = "Stays awake while a Gemini session is open.",
     .noteComment = "Gemini agent-mode footer",
     .executables = agent_tool_rows::kGeminiExecutables,
     .versionFolders = {},
     .packages = agent_tool_rows::kGeminiPackages,
     .nodeNamingItIsTheTool = true,
     .sessionKeys = agent_tool_rows::kSessionKeys,
     .correlationKeys = {},
     .queuesPrompts = false,
     .defaultHoldSeconds = 3'600,
     .toolFolder = ".gemini",
     .hooksFile = "settings.json",
     .hooksFileFormat = VGXHooksFileFormat::groups,
     .events = agent_tool_rows::kGeminiEvents},
};
#pragma GCC diagnostic pop

inline constexpr std::size_t kAgentToolCount = std::size(kAgentToolTable);

// Every tool, in table order.
inline constexpr std::array<VGXAgentTool, kAgentToolCount> kAllAgentTools = [] {
  std::array<VGXAgentTool, kAgentToolCount> tools{};
  for (std::size_t i = 0; i < kAgentToolCount; ++i) tools[i] = kAgentToolTable[i].tool;
  return tools;
}();

constexpr const VGXAgentToolFacts& agentToolFacts(VGXAgentTool tool) {
  return kAgentToolTable[static_cast<std::size_t>(tool)];
}

// The row whose raw value is exactly `rawValue`; nullptr for any other text.
constexpr const VGXAgentToolFacts* agentToolFacts(std::string_view rawValue) {
  for (const VGXAgentToolFacts& row : kAgentToolTable) {
    if (row.rawValue == rawValue) return &row;
  }
  return nullptr;
}

namespace agent_tool_rows {

// What a row must hold beyond being given: its place, a name no other row has, a program to
// find, a session to key holds by, an event to start a hold and a length.
consteval bool rowsAreWhole() {
  for (std::size_t i = 0; i < kAgentToolCount; ++i) {
    const VGXAgentToolFacts& row = kAgentToolTable[i];
    if (static_cast<std::size_t>(row.tool) != i) return false;
    if (row.rawValue.empty() || std::string_view(row.displayName).empty()) return false;
    if (std::string_view(row.stayAwakeNote).empty() || row.executables.empty()) return false;
    if (row.sessionKeys.empty() || row.events.empty() || row.defaultHoldSeconds <= 0) return false;
    if (row.toolFolder.empty() || row.hooksFile.empty()) return false;
    if (row.events.front().verb != VGXHookVerb::start) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kAgentToolTable[j].rawValue == row.rawValue) return false;
    }
  }
  return true;
}
static_assert(rowsAreWhole(), "every agent tool row names the facts its readers need");

}  // namespace agent_tool_rows

}  // namespace vigilix
