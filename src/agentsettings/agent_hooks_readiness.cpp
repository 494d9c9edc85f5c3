#include "agentsettings/agent_hooks_readiness.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string_view>

#include "agenthooks/hook_installer.h"
#include "agenthooks/hooks_file_format.h"
#include "platform/base/format_placeholders.h"
#include "platform/base/localized.h"
#include "platform/crypto/sha256.h"
#include "platform/json/json_reader.h"
#include "platform/json/json_writer.h"
#include "platform/system/proc_values.h"

namespace vigilix::VGXAgentHooksReadiness {

namespace {

using Path = std::filesystem::path;

// Codex runs hooks only with its feature switch before this version; from the next one its
// switch is `hooks`, the old `codex_hooks` read only when `hooks` is not set, and it asks the
// person to trust each new or changed hook (read from the released programs).
constexpr std::string_view kCodexHooksOnSince = "0.124.0";
constexpr std::string_view kCodexTrustSince = "0.129.0";
constexpr std::string_view kCodexSwitchRenamedIn = kCodexTrustSince;
// Gemini CLI before 0.24 runs none of the hooks a turn's hold needs, whatever its switches
// (0.20 runs BeforeAgent alone); 0.24 and 0.25 need "hooks.enabled"; from 0.26 they are on
// unless either "tools.enableHooks" or "hooksConfig.enabled" is false.
constexpr std::string_view kGeminiHooksSince = "0.24.0";
constexpr std::string_view kGeminiHooksOnSince = "0.26.0";

Path codexConfig(const Path& home) { return home / ".codex/config.toml"; }

// One `key = value` of Codex's TOML settings, under the table it follows; keys and values as
// written, quotes included.
struct TomlLine {
  std::string table;
  std::string key;
  std::string value;
};

// The line up to a '#' that is not inside a quoted text.
std::string_view withoutComment(std::string_view line) {
  char quote = 0;
  for (std::size_t at = 0; at < line.size(); ++at) {
    const char c = line[at];
    if (quote != 0) {
      if (c == '\\' && quote == '"') {
        ++at;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '#') {
      return line.substr(0, at);
    }
  }
  return line;
}

// Codex's settings as key lines; none when the file cannot be read. Enough for the flat keys
// and tables Codex writes itself, not every form TOML allows.
std::vector<TomlLine> codexSettings(const Path& home) {
  const auto bytes = readSettingsFile(codexConfig(home));
  if (!bytes || !*bytes) return {};
  std::vector<TomlLine> lines;
  std::string_view rest = **bytes;
  std::string table;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = platform::trimmedText(withoutComment(rest.substr(0, end)));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (line.starts_with('[')) {
      const auto close = line.rfind(']');
      table = std::string(platform::trimmedText(line.substr(1, close == 0 ? 0 : close - 1)));
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    lines.push_back({table, std::string(platform::trimmedText(line.substr(0, equals))),
                     std::string(platform::trimmedText(line.substr(equals + 1)))});
  }
  return lines;
}

// `<name> = <bool>` under [features] (or "features.<name>" at the top); none when not set.
std::optional<bool> codexFeature(const std::vector<TomlLine>& settings, std::string_view name) {
  std::optional<bool> found;
  for (const TomlLine& line : settings) {
    const bool named = (line.table == "features" && line.key == name) ||
                       (line.table.empty() && line.key == "features." + std::string(name));
    if (named && (line.value == "true" || line.value == "false")) found = line.value == "true";
  }
  return found;
}

// The text of a basic TOML string without its quotes, or none.
std::optional<std::string> unquoted(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
  return std::string(text.substr(1, text.size() - 2));
}

// The hashes Codex keeps for the hooks the person trusted, by "<hooks file>:<event>:<group>:
// <entry>" with the event in snake case.
std::map<std::string, std::string> codexTrustedHashes(const std::vector<TomlLine>& settings) {
  constexpr std::string_view kStates = "hooks.state.";
  std::map<std::string, std::string> hashes;
  for (const TomlLine& line : settings) {
    if (line.key != "trusted_hash" || !line.table.starts_with(kStates)) continue;
    const auto key = unquoted(platform::trimmedText(line.table.substr(kStates.size())));
    const auto hash = unquoted(line.value);
    if (key && hash) hashes[*key] = *hash;
  }
  return hashes;
}

std::string snakeCase(std::string_view event) {
  std::string snake;
  for (const char c : event) {
    if (c >= 'A' && c <= 'Z') {
      if (!snake.empty()) snake += '_';
      snake += static_cast<char>(c - 'A' + 'a');
    } else {
      snake += c;
    }
  }
  return snake;
}

// The timeout Codex gives an entry that sets none, in seconds: one for `session_end` and
// `interrupt`, 600 for the others (as Codex 0.171 hashes them).
std::uint64_t codexDefaultTimeout(std::string_view snakeEvent) {
  return snakeEvent == "session_end" || snakeEvent == "interrupt" ? 1 : 600;
}

// The hash Codex keeps for an entry it trusts: SHA-256 of the entry's normalized identity as
// compact JSON, keys sorted, strings escaped as serde_json does (checked against what Codex
// 0.171 wrote). None when the entry cannot be written so.
std::optional<std::string> codexTrustHash(std::string_view snakeEvent,
                                          const platform::json::Value& group,
                                          const platform::json::Value& entry) {
  using platform::json::Value;
  const auto timeout = entry.find("timeout");
  Value handler = Value::object();
  handler["async"] = false;
  handler["command"] = *ownHookCommand(entry);
  handler["timeout"] = timeout != entry.end() && timeout->is_number_unsigned()
                           ? timeout->get<std::uint64_t>()
                           : codexDefaultTimeout(snakeEvent);
  handler["type"] = "command";
  Value identity = Value::object();
  identity["event_name"] = std::string(snakeEvent);
  identity["hooks"] = Value::array({std::move(handler)});
  if (const auto matcher = group.find("matcher"); matcher != group.end() && matcher->is_string()) {
    identity["matcher"] = *matcher;
  }
  const auto text =
      platform::json::write(identity, {.sortedKeys = true, .withoutEscapingSlashes = true});
  if (!text) return std::nullopt;
  return "sha256:" + platform::sha256HexString(platform::sha256(*text));
}

// Each of our entries of Codex's hooks file: the key under which Codex keeps its trust in it,
// and the hash that trust must have for the entry as it stands.
std::vector<std::pair<std::string, std::optional<std::string>>> ownCodexTrust(const Path& home) {
  const Path file = hooksFileURL(VGXAgentTool::codex, home);
  const auto bytes = readSettingsFile(file);
  if (!bytes || !*bytes) return {};
  const auto document = readHooksDocument(**bytes);
  if (!document || !document->contains("hooks") || !(*document)["hooks"].is_object()) return {};
  std::vector<std::pair<std::string, std::optional<std::string>>> own;
  for (const auto& [event, groups] : (*document)["hooks"].items()) {
    if (!groups.is_array()) continue;
    const std::string snake = snakeCase(event);
    for (std::size_t group = 0; group < groups.size(); ++group) {
      const platform::json::Value* entries = groupEntries(groups[group]);
      if (entries == nullptr) continue;
      for (std::size_t entry = 0; entry < entries->size(); ++entry) {
        if (ownHookCommand((*entries)[entry]) == nullptr) continue;
        own.emplace_back(
            file.string() + ":" + snake + ":" + std::to_string(group) + ":" + std::to_string(entry),
            codexTrustHash(snake, groups[group], (*entries)[entry]));
      }
    }
  }
  return own;
}

std::optional<bool> jsonSwitch(const platform::json::Value& document,
                               std::initializer_list<const char*> keys) {
  const platform::json::Value* value = &document;
  for (const char* key : keys) {
    if (!value->is_object()) return std::nullopt;
    const auto found = value->find(key);
    if (found == value->end()) return std::nullopt;
    value = &*found;
  }
  if (!value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

// The setting that Gemini CLI of `version` still needs, or empty.
std::string geminiSwitch(const std::string& version, const Path& home) {
  platform::json::Value settings = platform::json::Value::object();
  if (const auto bytes = readSettingsFile(hooksFileURL(VGXAgentTool::gemini, home));
      bytes && *bytes) {
    if (auto parsed = platform::json::parse(**bytes); parsed && parsed->is_object()) {
      settings = std::move(*parsed);
    }
  }
  const auto tools = jsonSwitch(settings, {"tools", "enableHooks"});
  if (!tools.value_or(true)) return R"("tools": {"enableHooks": true})";
  if (!versionAtLeast(version, kGeminiHooksOnSince)) {
    return jsonSwitch(settings, {"hooks", "enabled"}).value_or(false)
               ? ""
               : R"("hooks": {"enabled": true})";
  }
  return jsonSwitch(settings, {"hooksConfig", "enabled"}).value_or(true)
             ? ""
             : R"("hooksConfig": {"enabled": true})";
}

// What a program of `version` still needs set, and where; empty when nothing.
std::pair<std::string, Path> missingSwitch(VGXAgentTool tool, const std::string& version,
                                           const Path& home) {
  if (tool == VGXAgentTool::codex) {
    const auto settings = codexSettings(home);
    const auto old = codexFeature(settings, "codex_hooks");
    if (!versionAtLeast(version, kCodexSwitchRenamedIn)) {
      if (!old.value_or(versionAtLeast(version, kCodexHooksOnSince))) {
        return {"codex_hooks = true under [features]", codexConfig(home)};
      }
    } else if (!codexFeature(settings, "hooks").value_or(old.value_or(true))) {
      return {"hooks = true under [features]", codexConfig(home)};
    }
  }
  if (tool == VGXAgentTool::gemini) {
    if (auto setting = geminiSwitch(version, home); !setting.empty()) {
      return {std::move(setting), hooksFileURL(tool, home)};
    }
  }
  return {};
}

// Codex runs an entry only while the hash it keeps for it is the entry's own: a hook
// never trusted has none, one changed since (by an install of ours or anyone) another.
enum class Trust { given, missing, changed };

Trust codexTrust(const Path& home) {
  const auto trusted = codexTrustedHashes(codexSettings(home));
  Trust trust = Trust::given;
  for (const auto& [key, hash] : ownCodexTrust(home)) {
    const auto found = trusted.find(key);
    if (found == trusted.end()) return Trust::missing;
    if (found->second != hash) trust = Trust::changed;
  }
  return trust;
}

}  // namespace

bool asksForTrust(VGXAgentTool tool, const VGXAgentPrograms& programs) {
  if (tool != VGXAgentTool::codex) return false;
  for (const VGXAgentProgram& program : programs.found) {
    if (program.version && versionAtLeast(*program.version, kCodexTrustSince)) return true;
  }
  return false;
}

std::string blockedNote(VGXAgentTool tool, const VGXAgentPrograms& programs, const Path& home) {
  for (const VGXAgentProgram& program : programs.found) {
    if (!program.version) continue;
    if (tool == VGXAgentTool::gemini && !versionAtLeast(*program.version, kGeminiHooksSince)) {
      return platform::fillPlaceholders(
          platform::localized("%@ cannot hold turns until it is updated.",
                              "Agent hooks: a tool version too old to run the hooks; the tool "
                              "and version"),
          {programVersionText(tool, *program.version)});
    }
    const auto [setting, file] = missingSwitch(tool, *program.version, home);
    if (setting.empty()) continue;
    return platform::fillPlaceholders(
        platform::localized("%@ runs no hooks until you set %@ in %@.",
                            "Agent hooks: a tool version that needs its hooks switched on; the "
                            "tool and version, the setting, the settings file"),
        {programVersionText(tool, *program.version), setting, shownPath(file, home)});
  }
  if (!asksForTrust(tool, programs)) return {};
  switch (codexTrust(home)) {
    case Trust::given:
      return {};
    case Trust::missing:
      return platform::localized("Codex skips hooks until you trust them: trust them with /hooks.",
                                 "Agent hooks: Codex has not been told to trust the hooks");
    case Trust::changed:
      return platform::localized(
          "The hooks' command changed: Codex skips them until you trust them again with /hooks.",
          "Agent hooks: Codex waits for the changed hooks to be trusted");
  }
  return {};
}

}  // namespace vigilix::VGXAgentHooksReadiness
