#include "agentsettings/agent_settings_section.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <map>

#include "agentsettings/agent_hook_features.h"
#include "keepawake/health_registry.h"
#include "testing/agenthooks/agent_hooks_fixture.h"
#include "testing/ui_driver.h"

namespace vigilix {
namespace {

namespace fs = std::filesystem;
namespace ui = testing::ui;
using platform::Button;
using Strings = std::vector<std::string>;

// Descriptor sources that the test waits on itself, as the main loop would.
class OwnSources : public platform::DescriptorSources {
 public:
  platform::SourceHandle add(Prepare prepare, Dispatch dispatch) override {
    struct Token : platform::ObserverToken {
      std::function<void()> drop;
      ~Token() override { drop(); }
    };
    const int id = next_++;
    sources_[id] = {std::move(prepare), std::move(dispatch)};
    auto token = std::make_unique<Token>();
    token->drop = [this, id] { sources_.erase(id); };
    return token;
  }
  std::size_t count() const { return sources_.size(); }
  // Dispatches the sources that become ready, or come due, within `milliseconds`; false when
  // none did.
  bool dispatchReady(int milliseconds) {
    bool any = false;
    for (auto& [id, source] : sources_) {
      const auto interest = source.first();
      int wait = milliseconds;
      if (interest.deadline) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        const double left = *interest.deadline - (now.tv_sec + now.tv_nsec / 1e9);
        wait = std::clamp(static_cast<int>(left * 1000) + 1, 0, milliseconds);
      }
      pollfd watched{interest.fd, interest.events, 0};
      const int ready = ::poll(&watched, 1, wait);
      if (ready == 1 || (ready == 0 && interest.deadline && wait < milliseconds)) {
        source.second(static_cast<short>(ready == 1 ? watched.revents : 0));
        any = true;
      }
    }
    return any;
  }

 private:
  std::map<int, std::pair<Prepare, Dispatch>> sources_;
  int next_ = 0;
};

class AgentSettingsSectionTest : public testing::AgentHooksTest {
 protected:
  // Puts the section on screen, which refreshes it.
  std::shared_ptr<VGXAgentSettingsSection> shown() {
    auto section =
        VGXAgentSettingsSection::make(VGXAgentSettingsModel::Environment::current(), &sources);
    window = std::make_shared<platform::Window>(platform::Rect(0, 0, 600, 700),
                                                platform::WindowStyle::Titled);
    section->setFrame(window->contentView()->bounds());
    window->contentView()->addSubview(section);
    return section;
  }
  // A click where a person would click: on the laid-out window.
  static void click(const std::shared_ptr<Button>& button) {
    ASSERT_TRUE(button);
    ASSERT_TRUE(button->window());
    button->window()->layoutIfNeeded();
    ui::click(*button);
  }
  static void clickRow(const VGXAgentSettingsSection& section, VGXAgentTool tool,
                       const std::string& title) {
    for (const auto& button : rowOf(section, tool)->buttons()) {
      if (button->title() == title) return click(button);
    }
    ADD_FAILURE() << "no button " << title;
  }
  static std::shared_ptr<VGXAgentToolRow> rowOf(const VGXAgentSettingsSection& section,
                                                VGXAgentTool tool) {
    return section.rows().at(static_cast<std::size_t>(tool));
  }
  static Strings titles(const VGXAgentToolRow& row) {
    Strings titles;
    for (const auto& button : row.buttons()) {
      titles.push_back(button->title() + (button->isEnabled() ? "" : " (inactive)"));
    }
    return titles;
  }

  std::shared_ptr<platform::Window> window;
  OwnSources sources;
};

TEST_F(AgentSettingsSectionTest, ManagedPolicyLeavesOnlyTheNoticeAndTheOpenAtLoginLine) {
  const std::string openAtLogin = "Agent Mode needs Vigilix running \u2014 turn on Open at Login.";
  const std::string turn =
      "Stays awake while a turn runs, for up to 10 minutes after the last prompt, even if the "
      "turn is still running.";
  EXPECT_EQ(stayAwakeNote(VGXAgentTool::claude), turn);
  // A row and a footer line for each tool of the table, in its order.
  Strings allTools;
  Strings allFooter;
  for (const VGXAgentTool tool : kAllAgentTools) {
    allTools.push_back(displayName(tool));
    allFooter.push_back(displayName(tool) + ": " + stayAwakeNote(tool));
  }
  allFooter.push_back("Tools without hooks: vigilix run -- <command>");
  allFooter.push_back(openAtLogin);
  const struct {
    const char* name;
    std::optional<bool> forced;
    Strings rows;
    Strings content;
    Strings footer;
  } rows[] = {
      {"forced on", true, {}, {"Managed by your organization."}, {openAtLogin}},
      {"forced off", false, allTools, {}, allFooter},
      {"not set", std::nullopt, allTools, {}, allFooter},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    reset();
    if (row.forced) platform.defaults.standard().setForced("VGXDisableAgentHooks", *row.forced);
    const auto section = shown();
    EXPECT_EQ(section->header()->stringValue(), "AI Agents");
    Strings names;
    for (const auto& shownRow : section->rows()) names.push_back(*shownRow->accessibilityLabel());
    EXPECT_EQ(names, row.rows);
    EXPECT_EQ(section->contentTexts(), row.content);
    EXPECT_EQ(section->footerLines(), row.footer);
    EXPECT_EQ(section->isSectionEnabled(), !row.forced.value_or(false));
  }
}

TEST_F(AgentSettingsSectionTest, EachRowOffersTheButtonsOfItsState) {
  const std::string notAnObject = kNotAnObject;
  const struct {
    const char* name;
    VGXAgentTool tool;
    Start start;
    Strings texts;
    Strings buttons;
    const char* prints = "";  // the tool's program for --version, when there is one
  } rows[] = {
      {"not found", VGXAgentTool::grok, Start::untouched, Strings{"Grok", "Not found"},
       Strings{"Install\u2026"}},
      {"not installed, with the note of a Codex that asks for trust", VGXAgentTool::codex,
       Start::folderOnly,
       Strings{"Codex", "Not installed", "Trust the hooks once in Codex with /hooks."},
       Strings{"Install\u2026"}, "codex-cli 0.171.0"},
      {"installed for a Codex that needs its switch, and asks for no trust", VGXAgentTool::codex,
       Start::installed,
       Strings{"Codex", "Installed",
               "Codex 0.123.0 runs no hooks until you set codex_hooks = true under [features] in "
               "~/.codex/config.toml."},
       Strings{"Remove"}, "WARNING: proceeding\ncodex-cli 0.123.0"},
      {"installed", VGXAgentTool::cursor, Start::installed, Strings{"Cursor", "Installed"},
       Strings{"Remove"}},
      {"needs update", VGXAgentTool::gemini, Start::oldPath, Strings{"Gemini CLI", "Needs update"},
       Strings{"Update", "Remove"}},
      {"unreadable file", VGXAgentTool::claude, Start::notAnObject,
       Strings{"Claude Code", notAnObject}, Strings{"Install\u2026", "Remove"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    reset();
    start(row.tool, row.start);
    if (*row.prints) program(onPath() / executableName(row.tool), row.prints);
    if (*row.prints && row.start == Start::installed) {
      // As the application installs for that version.
      auto installer = VGXHookInstaller::forCurrentUser(row.tool);
      installer.setToolVersion(versionNamedIn(row.prints));
      ASSERT_TRUE(installer.install());
    }
    const auto section = shown();
    platform.runUntilIdle();
    const auto toolRow = rowOf(*section, row.tool);
    ASSERT_TRUE(toolRow);
    EXPECT_EQ(toolRow->texts(), row.texts);
    EXPECT_EQ(titles(*toolRow), row.buttons);
    EXPECT_EQ(toolRow->accessibilityValue(), row.texts[1]);
  }
}

// The tools' files are followed by their events while the window shows, and cost nothing (no
// timer, no descriptor) while it does not.
TEST_F(AgentSettingsSectionTest, TheToolsFilesAreFollowedOnlyWhileTheWindowShows) {
  const auto installClaude = [&] { start(VGXAgentTool::claude, Start::installed); };
  const auto codexAppears = [&] { program(onPath() / "codex", "codex-cli 0.123.0"); };
  const std::string codexOff = "Codex 0.123.0 runs no hooks until you set codex_hooks = true";
  const struct {
    const char* name;
    VGXAgentTool tool;
    std::function<void()> change;
    bool closed;  // the window closes before the change
    // The row's status, or its note: once the change is seen (or not), then as the window shows
    // again.
    std::string seen, shownAgain;
    // The tool's button the keyboard is on once the change is seen, when shown: the rows are
    // made anew, and the keyboard was on the tool's first button.
    std::string focused = {};
  } rows[] = {
      {"installed while shown", VGXAgentTool::claude, installClaude, false, "Installed",
       "Installed", "Remove"},
      {"installed while closed", VGXAgentTool::claude, installClaude, true, "Not installed",
       "Installed"},
      {"a program appears while shown, before Update", VGXAgentTool::codex, codexAppears, false,
       codexOff, codexOff, "Remove"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    reset();
    // Where inotify cannot be had, the files are looked at instead, and seen as soon.
    const testing::ScopedEnvironment look("VIGILIX_TEST_FILE_LOOK", "1");
    start(VGXAgentTool::claude, Start::folderOnly);
    start(VGXAgentTool::codex, Start::installed);
    const auto waiting = platform.scheduler().pendingCount();
    const auto section = shown();
    window->makeKeyAndOrderFront();
    EXPECT_EQ(sources.count(), 1U);
    window->makeFirstResponder(rowOf(*section, row.tool)->buttons().front().get());
    if (row.closed) window->close();
    EXPECT_EQ(sources.count(), row.closed ? 0U : 1U);
    row.change();
    // Seen within 2 s, its version asked meanwhile.
    EXPECT_EQ(sources.dispatchReady(2000), !row.closed);
    platform.runUntilIdle();
    const auto shows = [&] {
      const Strings texts = rowOf(*section, row.tool)->texts();
      const auto note = std::ranges::find_if(
          texts, [&](const std::string& text) { return text.starts_with(row.seen); });
      return note != texts.end() ? *note : texts[1];
    };
    Strings statuses{shows()};
    if (!row.closed) {
      const auto& buttons = rowOf(*section, row.tool)->buttons();
      const auto focused = std::ranges::find_if(
          buttons, [&](const auto& button) { return window->firstResponder() == button.get(); });
      EXPECT_EQ(focused != buttons.end() ? (*focused)->title() : "none", row.focused);
    }
    window->makeKeyAndOrderFront();
    platform.runUntilIdle();
    statuses.push_back(shows());
    EXPECT_TRUE(statuses[0].starts_with(row.seen)) << statuses[0];
    EXPECT_TRUE(statuses[1].starts_with(row.shownAgain)) << statuses[1];
    window->close();
    // Nothing wakes the program for a window no one sees.
    EXPECT_EQ(platform.scheduler().pendingCount(), waiting);
    EXPECT_EQ(sources.count(), 0U);
  }
}

TEST_F(AgentSettingsSectionTest, TheSheetInstallsOnlyWhenConfirmed) {
  // The keys reach the buttons' actions through their key equivalents.
  using Close = void (*)(VGXAgentInstallSheet&);
  const Close escape = [](VGXAgentInstallSheet& sheet) {
    ui::pressKey(*sheet.window(), platform::KeyCode::Escape);
  };
  const Close closeWindow = [](VGXAgentInstallSheet& sheet) {
    sheet.window()->sheetParent()->endSheet(*sheet.window());
  };
  const Close returnKey = [](VGXAgentInstallSheet& sheet) {
    ui::pressKey(*sheet.window(), platform::KeyCode::Return);
  };
  const struct {
    const char* name;
    Start start;
    Strings titles;  // row button, sheet title, confirm button
    Close close;
    // The row's buttons right after closing, then its status once settled: only a confirmed
    // sheet writes.
    Strings after;
  } rows[] = {
      {"Escape", Start::folderOnly, Strings{"Install\u2026", "Install Hooks", "Install"}, escape,
       Strings{"Install\u2026", "Not installed"}},
      {"closed another way", Start::oldPath, Strings{"Update", "Update\u2026", "Update"},
       closeWindow, Strings{"Update", "Remove", "Needs update"}},
      {"Return on an update", Start::oldPath, Strings{"Update", "Update\u2026", "Update"},
       returnKey, Strings{"Update (inactive)", "Remove (inactive)", "Installed"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    reset();
    start(VGXAgentTool::claude, row.start);
    const auto section = shown();
    clickRow(*section, VGXAgentTool::claude, row.titles[0]);
    const auto sheet = section->presentedSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->window()->sheetParent(), window.get());
    EXPECT_EQ(sheet->plannedText()->stringValue(), section->model()->sheet()->planned);
    EXPECT_EQ((Strings{sheet->titleLabel()->stringValue(), sheet->confirmButton()->title()}),
              (Strings{row.titles[1], row.titles[2]}));
    EXPECT_EQ(sheet->pathLabel()->stringValue(), "~/.claude/settings.json");

    row.close(*sheet);
    EXPECT_FALSE(section->model()->sheet() || section->presentedSheet());
    EXPECT_FALSE(sheet->window()->isVisible() || window->attachedSheet());
    Strings after = titles(*rowOf(*section, VGXAgentTool::claude));
    platform.runUntilIdle();
    after.push_back(rowOf(*section, VGXAgentTool::claude)->texts()[1]);
    EXPECT_EQ(after, row.after);
  }
}

using AgentHookFeaturesTest = testing::AgentHooksTest;

TEST_F(AgentHookFeaturesTest, LaunchRegistersTheLinesAndASectionFactory) {
  const auto factory = installAgentHookFeatures();
  EXPECT_EQ(VGXHealthRegistry::lines().size(), kAllAgentTools.size());
  ASSERT_TRUE(factory);
  const auto first = std::dynamic_pointer_cast<VGXAgentSettingsSection>(factory());
  const auto second = std::dynamic_pointer_cast<VGXAgentSettingsSection>(factory());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->model(), second->model());
}

}  // namespace
}  // namespace vigilix
