#include "agentsettings/agent_hook_health.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "agentcontracts/agent_hook_log.h"
#include "agentcontracts/agent_paths.h"
#include "agenthooks/agent_tool.h"
#include "agenthooks/hooks_file_format.h"
#include "agentsettings/agent_hooks_readiness.h"
#include "platform/fs/file_system.h"
#include "testing/agenthooks/agent_hooks_fixture.h"

namespace vigilix {
namespace {

namespace fs = std::filesystem;
using enum VGXHealthSeverity;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using HookHealthLinesTest = testing::AgentHooksTest;

std::string record(std::string_view event, std::string_view result) {
  return R"({"at":"2026-01-05T09:00:00.000Z","tool":"codex","event":")" + std::string(event) +
         R"(","result":")" + std::string(result) + R"("})";
}

TEST_F(HookHealthLinesTest, OneLinePerToolThenTheNewestHookRecord) {
  // One line per row of the tools' table, in its order; a tool without a state here is not found.
  using State = std::pair<std::string, VGXHealthSeverity>;
  auto lines = [](std::map<VGXAgentTool, State> states, std::vector<VGXHealthLine> extra) {
    std::vector<VGXHealthLine> expected;
    for (const VGXAgentTool tool : kAllAgentTools) {
      const State state = states.contains(tool) ? states.at(tool) : State{"Not found", Ok};
      expected.push_back({displayName(tool) + " hooks", state.first, state.second, {}});
    }
    expected.insert(expected.end(), extra.begin(), extra.end());
    return expected;
  };
  const struct {
    const char* name;
    std::map<VGXAgentTool, Start> tools;
    std::optional<std::string> log;
    std::vector<VGXHealthLine> expected;
  } rows[] = {
      {"nothing set up and no log: a line per tool", {}, std::nullopt, lines({}, {})},
      {"every state",
       {{VGXAgentTool::claude, Start::installed},
        {VGXAgentTool::codex, Start::oldPath},
        {VGXAgentTool::grok, Start::notAnObject},
        {VGXAgentTool::cursor, Start::folderOnly}},
       std::nullopt,
       lines({{VGXAgentTool::claude, {"Installed", Ok}},
              {VGXAgentTool::codex, {"Needs update", Warning}},
              {VGXAgentTool::grok, {kNotAnObject, Error}},
              {VGXAgentTool::cursor, {"Not installed", Ok}}},
             {})},
      {"only the newest of several records",
       {},
       R"({"events":[)" + record("start", "failed") + "," + record("stop", "ok") + "]}",
       lines({}, {{"Last agent hook", "codex stop \u2192 ok", Ok, {}}})},
      {"an empty log adds nothing", {}, R"({"events":[]})", lines({}, {})},
      {"a damaged log adds nothing", {}, "{", lines({}, {})},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    reset();
    for (const auto& [tool, how] : row.tools) start(tool, how);
    if (row.log) write(VGXAgentPaths::hooksLogFile(), *row.log);
    EXPECT_EQ(VGXAgentHookHealth::healthLines(), row.expected);
  }
}

TEST_F(HookHealthLinesTest, LastHookSaysWhatItsResultMeansAndWhatToDo) {
  const struct {
    const char* name;
    const char* result;
    VGXHealthSeverity severity;
    std::string says;
  } rows[] = {
      {"a late stop of an earlier turn is fine", "ignored: corr or seq mismatch", Ok,
       "a late event of an earlier turn was ignored"},
      {"a stop without a prompt id is fine", "ignored: nil corr", Ok, "named no prompt"},
      {"a session the person stopped is fine", "stale: stopped for this session", Ok,
       "you stopped keeping awake"},
      {"no answer: keep the application running", "no reply", Warning, "keep it running"},
      {"a refusal: install the hooks again", "error: missing id", Warning,
       "install the hooks again"},
      {"an unknown result, capitals included, is a warning", "OK", Warning,
       "install the hooks again"},
      {"a counter not kept: mend its folder", "ignored: nil corr (counted 1)", Warning,
       "was ignored; the hook could not keep its event counter in " +
           VGXAgentPaths::sequenceDirectory().string()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    reset();
    ASSERT_TRUE(
        VGXAgentHookLog::append("codex", "stop", row.result, VGXAgentPaths::hooksLogFile()));
    const auto lines = VGXAgentHookHealth::healthLines();
    ASSERT_EQ(lines.size(), 6U);
    EXPECT_EQ(lines.back().severity, row.severity);
    EXPECT_THAT(lines.back().detail,
                StartsWith("codex stop \u2192 " + std::string(row.result) + " \u2014 "));
    EXPECT_THAT(lines.back().detail, HasSubstr(row.says));
  }
}

using HookHealthReadinessTest = testing::AgentHooksTest;

// Hooks in place that the installed version will not run are never reported OK: a switch off,
// hooks that Codex keeps no trust for, a Gemini CLI that runs none of them.
TEST_F(HookHealthReadinessTest, InstalledHooksTheToolWillNotRunAreAWarning) {
  const VGXAgentTool codex = VGXAgentTool::codex;
  const VGXAgentTool gemini = VGXAgentTool::gemini;
  const std::vector<const char*> all{"user_prompt_submit", "stop", "interrupt", "session_end"};
  const std::vector<const char*> none, some{"user_prompt_submit", "stop", "interrupt"};
  const std::string installed = "Installed \u2014 ";
  const std::string trustOnce = installed +
                                "Codex skips hooks until you trust them: trust them "
                                "with /hooks.";
  const std::string trustAgain = installed +
                                 "The hooks' command changed: Codex skips them until you trust "
                                 "them again with /hooks.";
  const std::string switchOff = installed +
                                "Codex 0.171.0 runs no hooks until you set hooks = "
                                "true under [features] in ~/.codex/config.toml.";
  const struct {
    const char* name;
    VGXAgentTool tool;
    const char* prints;
    std::string settings;  // Codex's config.toml, then its trust of the events listed; or
                           // keys added to Gemini's settings
    std::vector<const char*> trusted;
    std::string detail;        // "Installed" alone is OK, anything more a warning
    bool lastHashOff = false;  // the last trust's hash one character off
  } rows[] = {
      {"Codex before its hooks were on by default", codex, "codex-cli 0.123.0", "", none,
       installed + "Codex 0.123.0 runs no hooks until you set codex_hooks = true under "
                   "[features] in ~/.codex/config.toml."},
      {"that Codex with its switch", codex, "codex-cli 0.123.0", "[features]\ncodex_hooks = true\n",
       none, "Installed"},
      {"a Codex that asks for trust, not given", codex, "codex-cli 0.171.0", "", none, trustOnce},
      {"given for some of ours only", codex, "codex-cli 0.171.0", "", some, trustOnce},
      {"given for all", codex, "codex-cli 0.171.0", "", all, "Installed"},
      {"given for another command", codex, "codex-cli 0.171.0", "", all, trustAgain, true},
      {"with its renamed switch off", codex, "codex-cli 0.171.0",
       "[features]\nhooks = false # not now\n", all, switchOff},
      {"or its old switch off with the new one not set", codex, "codex-cli 0.171.0",
       "features.codex_hooks = false\n", all, switchOff},
      {"the new switch decides over the old", codex, "codex-cli 0.171.0",
       "[features]\nhooks = true\ncodex_hooks = false\n", all, "Installed"},
      {"Gemini CLI that runs none of the hooks, whatever its switch", gemini, "0.20.2",
       R"({"tools": {"enableHooks": true}})", none,
       installed + "Gemini CLI 0.20.2 cannot hold turns until it is updated."},
      {"Gemini CLI before hooks.enabled", gemini, "0.24.0", "", none,
       installed + "Gemini CLI 0.24.0 runs no hooks until you set \"hooks\": {\"enabled\": "
                   "true} in ~/.gemini/settings.json."},
      {"Gemini CLI 0.26 on by default", gemini, "0.26.0", "", none, "Installed"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    reset();
    program(onPath() / executableName(row.tool), row.prints);
    auto installer = VGXHookInstaller::forCurrentUser(row.tool);
    installer.setToolVersion(versionNamedIn(row.prints));
    ASSERT_TRUE(installer.install());
    if (row.tool == VGXAgentTool::codex) {
      // As Codex writes it when the person trusts the hooks.
      std::string config = row.settings;
      for (const char* event : row.trusted) config += "\n" + codexTrust(event);
      if (row.lastHashOff) config[config.size() - 3] ^= 1;
      write(root.home() / ".codex/config.toml", config);
    } else if (!row.settings.empty()) {
      auto settings =
          *readHooksDocument(platform::FileSystem::readFile(installer.configURL()).value());
      settings.merge_patch(platform::json::Value::parse(row.settings));
      write(installer.configURL(), settings.dump());
    }
    (void)VGXAgentHookHealth::healthLines();
    platform.runUntilIdle();
    const VGXHealthLine expected{
        displayName(row.tool) + " hooks", row.detail, row.detail == "Installed" ? Ok : Warning, {}};
    EXPECT_EQ(VGXAgentHookHealth::healthLines().at(static_cast<std::size_t>(row.tool)), expected);
  }
}

// The hooks file and trust as Codex 0.171 left them once the person trusted our hooks (home
// moved to the test's), and as they read when anything in them is off.
TEST_F(HookHealthReadinessTest, CodexTrustsHooksByTheHashOfWhatTheyRun) {
  const std::string command = "'/work/wt/i66/build/default/src/app/vigilix' agent ";
  const auto group = [&](const char* event, const char* verb) {
    return std::string(R"(")") + event + R"(":[{"hooks":[{"type":"command","command":")" + command +
           verb + R"( --tool codex --vigilix-hook=v1"}]}])";
  };
  const std::string hooks = "{\"hooks\":{" + group("UserPromptSubmit", "start") + "," +
                            group("Stop", "stop") + "," + group("Interrupt", "stop") + "," +
                            group("SessionEnd", "end") + "}}";
  const auto trust = [&](const char* event, const char* hash) {
    return "[hooks.state.\"" + file(VGXAgentTool::codex).string() + ":" + event +
           ":0:0\"]\ntrusted_hash = \"sha256:" + hash + "\"\n\n";
  };
  const std::string recorded =
      "[hooks.state]\n\n" +
      trust("session_end", "160d0d4897549bdf514b0ca97c7b1b661ec20fc9307ff749a632e19b09ee83ad") +
      trust("user_prompt_submit",
            "00e9d978b8a48dfbd295f305414d2bdda0c305a721db55cd52028e6570e3b6ed") +
      trust("interrupt", "21a7a0915a8725ae5900516ce6040ec44689c8c00b9b59cfc748853d1ced4cf6");
  const std::string stop = "93c758d1293c243eb8c99e20d3ff0597b77acccd9840f8e867c3e2e1ef8e094f";
  std::string stopOff = stop;
  stopOff[17] = 'a';
  const struct {
    const char* name;
    std::string config;
    std::string note;
  } rows[] = {
      {"as recorded", recorded + trust("stop", stop.c_str()), ""},
      {"one trust missing", recorded,
       "Codex skips hooks until you trust them: trust them with /hooks."},
      {"one hash off by a character", recorded + trust("stop", stopOff.c_str()),
       "The hooks' command changed: Codex skips them until you trust them again with /hooks."},
      {"hooks switched off", "[features]\nhooks = false\n" + recorded + trust("stop", stop.c_str()),
       "Codex 0.171.0 runs no hooks until you set hooks = true under [features] in "
       "~/.codex/config.toml."},
  };
  const VGXAgentPrograms programs{{{onPath() / "codex", "0.171.0", true}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    write(file(VGXAgentTool::codex), hooks);
    write(root.home() / ".codex/config.toml", row.config);
    EXPECT_EQ(VGXAgentHooksReadiness::blockedNote(VGXAgentTool::codex, programs, root.home()),
              row.note);
  }
}

}  // namespace
}  // namespace vigilix
