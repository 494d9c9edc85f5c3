#include "agentsettings/agent_hooks_readiness.h"

#include <initializer_list>
#include <map>
#include <mutex>
#include <string_view>

#include "agenthooks/hook_installer.h"
#include "platform/base/format_placeholders.h"
#include "platform/base/localized.h"
#include "platform/fs/file_version.h"
#include "platform/json/json_reader.h"
#include "platform/system/proc_values.h"

namespace vigilix::VGXAgentHooksReadiness {

namespace {

using Path = std::filesystem::path;

// Codex runs hooks only with its feature switch before this version, and asks the person to
// trust each new or changed hook from this one (both read from the released programs).
constexpr std::string_view kCodexHooksOnSince = "0.124.0";
constexpr std::string_view kCodexTrustSince = "0.129.0";
// Gemini CLI: "tools.enableHooks" turns hooks on before 0.24; 0.24 and 0.25 also need
// "hooks.enabled"; from 0.26 they are on unless either "tools.enableHooks" or
// "hooksConfig.enabled" is false.
constexpr std::string_view kGeminiHooksEnabledSince = "0.24.0";
constexpr std::string_view kGeminiHooksOnSince = "0.26.0";

Path codexConfig(const Path& home) { return home / ".codex/config.toml"; }

std::string shown(const Path& file, const Path& home) {
  const std::string text = file.string();
  const std::string prefix = home.string() + "/";
  return text.starts_with(prefix) ? "~/" + text.substr(prefix.size()) : text;
}

// `codex_hooks = <bool>` under [features] (or "features.codex_hooks" at the top) of Codex's
// TOML settings; none when it is not set or the file cannot be read.
std::optional<bool> codexHooksFeature(const Path& home) {
  const auto bytes = readSettingsFile(codexConfig(home));
  if (!bytes || !*bytes) return std::nullopt;
  std::string_view rest = **bytes;
  std::string table;
  std::optional<bool> found;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (const auto hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    line = platform::trimmedText(line);
    if (line.starts_with('[')) {
      table = std::string(platform::trimmedText(line.substr(1, line.find(']') - 1)));
      continue;
    }
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = platform::trimmedText(line.substr(0, equals));
    const std::string_view value = platform::trimmedText(line.substr(equals + 1));
    const bool named = (table == "features" && key == "codex_hooks") ||
                       (table.empty() && key == "features.codex_hooks");
    if (named && (value == "true" || value == "false")) found = value == "true";
  }
  return found;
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
  if (!versionAtLeast(version, kGeminiHooksEnabledSince)) {
    return tools.value_or(false) ? "" : R"("tools": {"enableHooks": true})";
  }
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
    const auto feature = codexHooksFeature(home);
    const bool on = feature.value_or(versionAtLeast(version, kCodexHooksOnSince));
    if (!on) return {"codex_hooks = true under [features]", codexConfig(home)};
  }
  if (tool == VGXAgentTool::gemini) {
    if (auto setting = geminiSwitch(version, home); !setting.empty()) {
      return {std::move(setting), hooksFileURL(tool, home)};
    }
  }
  return {};
}

// Codex's settings file as it was when an install changed the hooks' command, while trust of
// the changed hooks is awaited. This process's installs only.
struct Awaited {
  std::mutex mutex;
  std::map<Path, std::optional<platform::FileVersion>> byHome;
};

Awaited& awaited() {
  static Awaited state;
  return state;
}

std::optional<platform::FileVersion> versionOf(const Path& file) {
  const auto version = platform::versionOfPath(file);
  return version ? std::optional(*version) : std::nullopt;
}

bool awaitingTrust(const Path& home) {
  Awaited& state = awaited();
  const std::scoped_lock lock(state.mutex);
  const auto found = state.byHome.find(home);
  if (found == state.byHome.end()) return false;
  if (found->second == versionOf(codexConfig(home))) return true;
  // Trusting writes Codex's settings; any change counts as the person's answer.
  state.byHome.erase(found);
  return false;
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
    const auto [setting, file] = missingSwitch(tool, *program.version, home);
    if (setting.empty()) continue;
    return platform::fillPlaceholders(
        platform::localized("%@ runs no hooks until you set %@ in %@.",
                            "Agent hooks: a tool version that needs its hooks switched on; the "
                            "tool and version, the setting, the settings file"),
        {programVersionText(tool, *program.version), setting, shown(file, home)});
  }
  if (asksForTrust(tool, programs) && awaitingTrust(home)) {
    return platform::localized(
        "The hooks' command changed: Codex skips them until you trust them again with /hooks.",
        "Agent hooks: Codex waits for the changed hooks to be trusted");
  }
  return {};
}

void commandChanged(VGXAgentTool tool, const VGXAgentPrograms& programs, const Path& home) {
  if (!asksForTrust(tool, programs)) return;
  Awaited& state = awaited();
  const std::scoped_lock lock(state.mutex);
  state.byHome[home] = versionOf(codexConfig(home));
}

}  // namespace vigilix::VGXAgentHooksReadiness
