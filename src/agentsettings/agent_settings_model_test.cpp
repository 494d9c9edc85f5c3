#include "agentsettings/agent_settings_model.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "platform/fs/file_system.h"
#include "testing/agenthooks/agent_hooks_fixture.h"

namespace vigilix {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class AgentSettingsModelTest : public testing::AgentHooksTest {
 protected:
  // One tool as the section sees it, plus whether its hooks file exists.
  std::string describe(const VGXAgentSettingsModel& model, VGXAgentTool tool) const {
    std::string text = model.policyDenied() ? "managed; " : "";
    text += agentHookStatusText(model.state(tool));
    if (fs::exists(file(tool))) text += "; file";
    if (model.isBusy(tool)) text += "; busy";
    if (const auto found = model.errors().find(tool); found != model.errors().end()) {
      text += "; error: " + found->second;
    }
    if (model.sheet()) text += model.sheet()->isUpdate ? "; update sheet" : "; install sheet";
    return text;
  }
};

TEST_F(AgentSettingsModelTest, StepsThroughInstallUpdateRemoveAndFailures) {
  using Model = VGXAgentSettingsModel;
  using Op = std::function<void(Model&, VGXAgentTool)>;
  const Op none = [](Model&, VGXAgentTool) {};
  const Op refresh = [](Model& m, VGXAgentTool) { m.refresh(); };
  const Op sheetInstall = [](Model& m, VGXAgentTool tool) { m.prepareSheet(tool, false); };
  const Op sheetUpdate = [](Model& m, VGXAgentTool tool) { m.prepareSheet(tool, true); };
  const Op confirm = [](Model& m, VGXAgentTool) {
    m.install(m.sheet()->tool);
    m.dismissSheet();
  };
  const Op install = [](Model& m, VGXAgentTool tool) { m.install(tool); };
  const Op remove = [](Model& m, VGXAgentTool tool) { m.remove(tool); };
  const Op settle = [this](Model&, VGXAgentTool) { platform.runUntilIdle(); };
  const Op repairFile = [this](Model&, VGXAgentTool tool) { write(file(tool), "{}"); };
  const Op forbid = [this](Model&, VGXAgentTool) {
    platform.defaults.standard().setForced("VGXDisableAgentHooks", true);
  };
  struct Step {
    Op op;
    std::string expected;
  };
  using Steps = std::vector<Step>;
  const std::string notAnObject = kNotAnObject;
  const struct {
    const char* name;
    VGXAgentTool tool;
    Start start;
    std::optional<bool> forced;
    Steps steps;
  } rows[] = {
      {"not found until the first refresh", VGXAgentTool::codex, Start::folderOnly, std::nullopt,
       Steps{{none, "Not found"}, {refresh, "Not installed"}}},
      {"confirm installs off the main thread", VGXAgentTool::cursor, Start::folderOnly, false,
       Steps{{refresh, "Not installed"},
             {sheetInstall, "Not installed; install sheet"},
             {confirm, "Not installed; busy"},
             {install, "Not installed; busy"},
             {settle, "Installed; file"}}},
      {"update then remove", VGXAgentTool::gemini, Start::oldPath, std::nullopt,
       Steps{{refresh, "Needs update; file"},
             {sheetUpdate, "Needs update; file; update sheet"},
             {confirm, "Needs update; file; busy"},
             {settle, "Installed; file"},
             {remove, "Installed; file; busy"},
             {settle, "Not installed; file"}}},
      {"a failure stays under the row until an install succeeds", VGXAgentTool::grok,
       Start::notAnObject, std::nullopt,
       Steps{{refresh, notAnObject + "; file"},
             {install, notAnObject + "; file; busy"},
             {settle, notAnObject + "; file; error: " + notAnObject},
             {repairFile, notAnObject + "; file; error: " + notAnObject},
             {refresh, "Not installed; file; error: " + notAnObject},
             {install, "Not installed; file; busy; error: " + notAnObject},
             {settle, "Installed; file"}}},
      {"forbidden by policy: nothing is written", VGXAgentTool::claude, Start::folderOnly, true,
       Steps{{none, "managed; Not found"},
             {install, "managed; Not installed"},
             {settle, "managed; Not installed"}}},
      {"forbidden after the sheet opened: confirm writes nothing", VGXAgentTool::codex,
       Start::folderOnly, std::nullopt,
       Steps{{sheetInstall, "Not found; install sheet"},
             {forbid, "Not found; install sheet"},
             {confirm, "managed; Not installed"},
             {settle, "managed; Not installed"}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    reset();
    if (row.forced) platform.defaults.standard().setForced("VGXDisableAgentHooks", *row.forced);
    start(row.tool, row.start);
    const auto model = VGXAgentSettingsModel::make(VGXAgentSettingsModel::Environment::current());
    for (const auto& step : row.steps) {
      step.op(*model, row.tool);
      EXPECT_EQ(describe(*model, row.tool), step.expected);
    }
  }
}

TEST_F(AgentSettingsModelTest, SheetShowsTheExactEntriesAndWritesNothing) {
  const std::string planned = R"({
  "hooks": {
    "SessionStart": [
      {
        "hooks": [
          {
            "type": "command",
            "command": "'/usr/lib/vigilix/vigilix' agent start --tool gemini --vigilix-hook=v1"
          }
        ]
      }
    ],
    "SessionEnd": [
      {
        "hooks": [
          {
            "type": "command",
            "command": "'/usr/lib/vigilix/vigilix' agent end --tool gemini --vigilix-hook=v1"
          }
        ]
      }
    ]
  }
})";
  const struct {
    const char* name;
    std::string cliPath;
    bool isUpdate;
    std::string planned;
  } rows[] = {
      {"update", "/usr/lib/vigilix/vigilix", true, planned},
      {"text that JSON cannot hold shows an empty object", "/opt/\xff/vigilix", false, "{}"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    auto environment = VGXAgentSettingsModel::Environment::current();
    environment.installerFor = [&](VGXAgentTool tool) {
      return VGXHookInstaller(tool, file(tool), row.cliPath);
    };
    const auto model = VGXAgentSettingsModel::make(environment);
    model->prepareSheet(VGXAgentTool::gemini, row.isUpdate);
    ASSERT_TRUE(model->sheet());
    EXPECT_EQ(model->sheet()->tool, VGXAgentTool::gemini);
    EXPECT_EQ(model->sheet()->path, "~/.gemini/settings.json");
    EXPECT_EQ(model->sheet()->isUpdate, row.isUpdate);
    EXPECT_EQ(model->sheet()->planned, row.planned);
    EXPECT_FALSE(fs::exists(root.home() / ".gemini"));
  }
}

// Every Claude Code the person runs reads the one settings file, and a version before 2.1.78
// skips the whole file over a StopFailure key: the key is written only when every program found
// reads it, and taken out by an update when an older one turns up.
TEST_F(AgentSettingsModelTest, AnOlderClaudeCodeAnywhereKeepsStopFailureOut) {
  const fs::path nvm = root.home() / ".nvm/versions/node/v20.11.0/bin/claude";
  const fs::path native = root.home() / ".local/bin/claude";
  const std::string older = "Left out, as Claude Code 2.1.77 at ";
  const std::string notRead = " does not read them: StopFailure (2.1.78+)";
  using Programs = std::vector<std::pair<fs::path, const char*>>;
  struct Row {
    std::string name;
    Programs programs;
    bool fileHasStopFailure;  // written before for a newer version
    std::string before;       // the row's status
    std::string leftOut;      // the sheet's reason; empty: nothing left out
    bool writesStopFailure;
    const char* variable = nullptr;  // set to "<home>/opt/node"
  };
  std::vector<Row> rows = {
      {"only new ones",
       Programs{{onPath() / "claude", "2.1.346 (Claude Code)"}, {native, "2.1.300"}}, false,
       "Not installed", "", true},
      {"an older one under node's version manager",
       Programs{{onPath() / "claude", "2.1.346 (Claude Code)"}, {nvm, "2.1.77 (Claude Code)"}},
       false, "Not installed", older + "~/.nvm/versions/node/v20.11.0/bin/claude" + notRead, false},
      {"a file written for the newer one needs the update",
       Programs{{onPath() / "claude", "2.1.346 (Claude Code)"}, {nvm, "2.1.77 (Claude Code)"}},
       true, "Needs update", older + "~/.nvm/versions/node/v20.11.0/bin/claude" + notRead, false},
      {"one that does not tell its version",
       Programs{{onPath() / "claude", "2.1.346"}, {native, "?"}}, false, "Not installed",
       "Left out, as Claude Code at ~/.local/bin/claude has not told its version: StopFailure "
       "(2.1.78+)",
       false},
  };
  // 2.1.77 in each of node's other homes, beside 2.1.346 on PATH.
  const struct {
    const char* folder;
    const char* variable;
  } homes[] = {{".config/nvm/versions/node/v22.1.0/bin", nullptr},
               {".asdf/installs/nodejs/20.20.2/bin", nullptr},
               {".local/share/mise/installs/node/24/bin", nullptr},
               {"opt/node/versions/node/v20.20.2/bin", "NVM_DIR"},
               {"opt/node/bin", "NPM_CONFIG_PREFIX"}};
  for (const auto& home : homes) {
    rows.push_back({home.folder,
                    Programs{{onPath() / "claude", "2.1.346 (Claude Code)"},
                             {root.home() / home.folder / "claude", "2.1.77 (Claude Code)"}},
                    false, "Not installed", older + "~/" + home.folder + "/claude" + notRead, false,
                    home.variable});
  }
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    reset();
    const testing::ScopedEnvironment environment(
        row.variable ? row.variable : "NVM_DIR",
        row.variable ? (root.home() / "opt/node").c_str() : nullptr);
    start(VGXAgentTool::claude, Start::folderOnly);
    for (const auto& [file, output] : row.programs) program(file, output);
    if (row.fileHasStopFailure) {
      auto newer = VGXHookInstaller::forCurrentUser(VGXAgentTool::claude);
      newer.setToolVersion("2.1.346");
      ASSERT_TRUE(newer.install());
    }
    const auto model = VGXAgentSettingsModel::make(VGXAgentSettingsModel::Environment::current());
    model->refresh();
    platform.runUntilIdle();
    EXPECT_EQ(agentHookStatusText(model->state(VGXAgentTool::claude)), row.before);
    model->prepareSheet(VGXAgentTool::claude, row.fileHasStopFailure);
    ASSERT_TRUE(model->sheet());
    EXPECT_EQ(model->sheet()->leftOut, row.leftOut);
    // Each program asked, named as the person knows it, with what it told.
    for (const auto& [file, output] : row.programs) {
      EXPECT_THAT(model->sheet()->programs,
                  HasSubstr(shownPath(file, root.home()) + " \u2014 " +
                            versionNamedIn(output).value_or("version not told")));
    }
    EXPECT_EQ(model->sheet()->planned.find("StopFailure") != std::string::npos,
              row.writesStopFailure);
    model->install(VGXAgentTool::claude);
    platform.runUntilIdle();
    EXPECT_EQ(agentHookStatusText(model->state(VGXAgentTool::claude)), "Installed");
    const std::string written = platform::FileSystem::readFile(file(VGXAgentTool::claude)).value();
    EXPECT_EQ(written.find("StopFailure") != std::string::npos, row.writesStopFailure);
    EXPECT_TRUE(written.ends_with("}\n"));
  }
}

// A Codex that asks for trust skips hooks whose command an update changed, until the person
// trusts them again, which gives each the hash of its new command; restarting the application
// or declining (Codex writes other keys) changes nothing. One without a trust step is never told.
TEST_F(AgentSettingsModelTest, AnUpdateThatChangesTheCommandAsksForTrustAgain) {
  const std::string again =
      "The hooks' command changed: Codex skips them until you trust them again with /hooks.";
  const auto trusted = [&](const std::string& extra = "") {
    std::string config = "[features]\nhooks = true\n";
    for (const char* event : {"user_prompt_submit", "stop", "interrupt", "session_end"}) {
      config += codexTrust(event) + extra;
    }
    return config;
  };
  const struct {
    const char* version;
    // after the update, after a restart, after declining, after trusting
    std::vector<std::string> notes;
  } rows[] = {{"0.171.0", {again, again, again, ""}}, {"0.124.0", {"", "", "", ""}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.version);
    reset();
    program(onPath() / "codex", std::string("codex-cli ") + row.version);
    VGXHookInstaller old(VGXAgentTool::codex, file(VGXAgentTool::codex), "/opt/old/vigilix");
    old.setToolVersion(row.version);
    ASSERT_TRUE(old.install());
    const std::string trustedBefore = trusted();
    const std::string declinedBefore = trusted("enabled = false\n");
    write(root.home() / ".codex/config.toml", trustedBefore);
    auto model = VGXAgentSettingsModel::make(VGXAgentSettingsModel::Environment::current());
    model->refresh();
    platform.runUntilIdle();
    EXPECT_EQ(model->blockedNote(VGXAgentTool::codex), "");
    model->install(VGXAgentTool::codex);
    platform.runUntilIdle();
    std::vector<std::string> notes{model->blockedNote(VGXAgentTool::codex)};
    model = VGXAgentSettingsModel::make(VGXAgentSettingsModel::Environment::current());
    model->refresh();
    notes.push_back(model->blockedNote(VGXAgentTool::codex));
    write(root.home() / ".codex/config.toml", declinedBefore);
    model->refresh();
    notes.push_back(model->blockedNote(VGXAgentTool::codex));
    write(root.home() / ".codex/config.toml", trusted());
    model->refresh();
    notes.push_back(model->blockedNote(VGXAgentTool::codex));
    EXPECT_EQ(notes, row.notes);
  }
}

}  // namespace
}  // namespace vigilix
