// The built program's windows on Xvfb, read and acted on through the
// desktop's accessibility bus by a reader outside the program, as a screen
// reader, voice control and switch access reach them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <ranges>
#include <string>
#include <vector>

#include "accessible_desktop.h"
#include "dbus/private_bus.h"
#include "dbus/test_child_process.h"
#include "testing/scoped_environment.h"
#include "testing/temporary_folder.h"
#include "tray_screen/program_under_test.h"
#include "tray_screen/window_manager.h"
#include "tray_screen/xvfb_screen.h"
#include "window_facts.h"

namespace vigilix::testing {
namespace {

constexpr const char* kGeneral = "General \u2014 Vigilix";
constexpr const char* kDurations = "Durations \u2014 Vigilix";
constexpr const char* kTriggers = "Triggers \u2014 Vigilix";
constexpr const char* kWelcome = "Welcome to Vigilix";
// The recorder's caption, which describes it after its recorded shortcut.
const std::string kRecorderCaption =
    "Starts or stops keeping your computer awake from any app. Press Esc to cancel recording.";

// The privacy lines under the conditions, read with the two controls they are about.
const std::string kPrivacyLines =
    "On when any microphone or camera is in use. Vigilix only checks whether they're in use "
    "\u2014 it never records. Vigilix reads the current Wi-Fi name from NetworkManager only to "
    "match it. It is not stored elsewhere or shared.";
// An agent button's state, then its tool's note.
const std::string kClaudeCodeNotFound =
    "Not found. Claude Code: Stays awake while a turn runs, for up to 10 minutes after the last "
    "prompt, even if the turn is still running.";

const std::string kAdvancedFooter =
    "Activity must stay above or below the threshold for 30 seconds before the condition "
    "changes. These can match during backups and indexing.";

// A fresh folder for the servers' sockets, logs and home, removed after everything in it stopped.
struct ScratchFolder {
  std::filesystem::path path = makeTemporaryFolder("vigilix-accessible-screen");
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

// A home of the test's own, made before anything reads it.
struct TestHome {
  explicit TestHome(const std::filesystem::path& folder) {
    const std::filesystem::path home = folder / "home";
    const std::filesystem::path runtime = folder / "runtime";
    std::filesystem::create_directories(home / ".config");
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    environment.set("HOME", home.string());
    environment.set("XDG_CONFIG_HOME", (home / ".config").string());
    environment.set("XDG_CACHE_HOME", (home / ".cache").string());
    environment.set("XDG_DATA_HOME", (home / ".local/share").string());
    environment.set("XDG_STATE_HOME", (home / ".local/state").string());
    environment.set("XDG_RUNTIME_DIR", runtime.string());
    environment.set("SESSION_MANAGER", std::nullopt);
    // One locale whatever the machine's: its words and its 24-hour times.
    environment.set("LC_ALL", "C.UTF-8");
    environment.set("LANGUAGE", std::nullopt);
  }
  ScopedEnvironment environment;
};

// What a window must read: the element of this role and name with this value
// and description, and at least these states (an element that must not be
// enabled says so with `disabled`).
struct Reads {
  std::string role;
  std::string name;
  std::string value;
  std::string description;
  std::vector<std::string> states = {};
  bool disabled = false;
};

std::string describe(const std::vector<AccessibleElement>& elements) {
  std::string text;
  for (const AccessibleElement& e : elements) {
    text += "  " + e.role + "|" + e.name + "|" + e.value + "|" + e.description + "|";
    for (const std::string& state : e.states) text += state + ",";
    text += "\n";
  }
  return text;
}

// The faults of `elements` against `wanted`, each in words.
std::vector<std::string> faults(const std::vector<AccessibleElement>& elements,
                                const std::vector<Reads>& wanted) {
  std::vector<std::string> found;
  for (const Reads& want : wanted) {
    const auto it = std::ranges::find_if(elements, [&](const AccessibleElement& e) {
      return e.role == want.role && e.name == want.name;
    });
    if (it == elements.end()) {
      found.push_back("no " + want.role + " \"" + want.name + "\"");
      continue;
    }
    if (it->value != want.value)
      found.push_back(want.name + " reads the value \"" + it->value + "\"");
    if (it->description != want.description)
      found.push_back(want.name + " is described \"" + it->description + "\"");
    for (const std::string& state : want.states)
      if (!it->has(state)) found.push_back(want.name + " is not " + state);
    if (want.disabled && it->has("enabled")) found.push_back(want.name + " is enabled");
  }
  return found;
}

std::vector<std::string> names(const std::vector<AccessibleElement>& elements) {
  std::vector<std::string> out;
  for (const AccessibleElement& e : elements)
    if (e.role != "scroll bar") out.push_back(e.role + " " + e.name);
  return out;
}

class AccessibleScreenTest : public ::testing::Test {
 protected:
  AccessibleScreenTest()
      : folder_(scratch_.path),
        home_(folder_),
        screen_(1280, 800),
        desktop_(sessionBus_, folder_) {}

  // A first start: the settings window with the welcome over it. Its programs are searched for
  // in the system's folders alone, so that no tool this machine has installed (nor `vigilix`
  // itself) changes what the windows show.
  void startApplication() {
    const ScopedEnvironment systemFolders("PATH", "/usr/bin:/bin");
    app_.emplace(
        std::vector<std::string>{programUnderTest("VIGILIX_TEST_APP_PROGRAM", VIGILIX_APP_PROGRAM)},
        folder_ / "app.log");
  }

  std::string logs() const {
    return desktop_.log() + "--- Xvfb\n" + screen_.log() + "--- vigilix-app\n" +
           readFile(folder_ / "app.log");
  }

  // From the welcome to the settings window on `pane`'s tab.
  bool showPane(const char* tab, const char* title) {
    const std::vector<std::string> windows = desktop_.windows();
    if (std::ranges::find(windows, kWelcome) != windows.end()) {
      if (!desktop_.press(kWelcome, "Not Now") || !desktop_.awaitGone(kWelcome)) return false;
    }
    for (const std::string& shown : desktop_.windows()) {
      if (shown == title) return true;
      if (shown.ends_with("\u2014 Vigilix")) return desktop_.press(shown, tab);
    }
    return false;
  }

  ScratchFolder scratch_;
  std::filesystem::path folder_;
  TestHome home_;
  PrivateSystemBus systemBus_;
  PrivateSessionBus sessionBus_;
  XvfbScreen screen_;
  AccessibleDesktop desktop_;
  std::optional<TestChildProcess> app_;
};

// Every pane, sheet and alert, reached by pressing through the bus as voice
// control does, reads each control with its role, name, value and
// description as the window shows it; a scrolling pane reads the same
// elements in the same order scrolled to its top and to its end.
TEST_F(AccessibleScreenTest, EveryWindowReadsItsControlsWhateverIsScrolled) {
  startApplication();
  struct Row {
    const char* name;
    std::function<bool()> reach;
    std::string window;
    std::vector<Reads> reads;
    // What a screen reader lands on as it opens: the one focused element, a named control.
    std::string focused = "";
    // Every label tied to a control: a screen reader reads a dialog's loose words when it shows,
    // a sheet's in place of its description, a pane's each time a sheet over it closes.
    bool noLooseWords = false;
  };
  std::vector<Reads> general{
      {"page tab", "General", "", "", {"selected"}},
      {"check box", "Open at Login", "",
       "Automatically opens Vigilix when you start your computer."},
      {"push button", "Keep Awake Shortcut", "None", "None. " + kRecorderCaption},
      {"heading", "Safety", "", ""},
      {"heading", "Advanced", "", ""},
      {"push button", "Check Keep-Awake Health\u2026", "", "", {"enabled"}},
      {"push button", "Show Welcome Again", "", "", {"enabled"}}};
  // The closed-lid section's pickers, each read with the item it shows and no other's description.
  if (VIGILIX_DIRECT_BUILD)
    general.insert(general.end(), {{"combo box", "Battery Floor", "30%", ""},
                                   {"combo box", "On Battery, Stop After", "3 hours", ""}});
  const Row rows[] = {
      {"the welcome",
       [] { return true; },
       kWelcome,
       {{"label", kWelcome, "", ""},
        {"push button", "Not Now", "", "", {"enabled"}},
        {"push button", "Open Menu", "", "", {"enabled"}}}},
      {"General", [&] { return showPane("General", kGeneral); }, kGeneral, general, "", true},
      {"Durations",
       [&] { return showPane("Durations", kDurations); },
       kDurations,
       {{"table", "Durations",
         "Indefinitely; 5 minutes; 10 minutes; 15 minutes; 30 minutes; 1 hour; 2 hours; 5 hours",
         ""},
        {"push button", "Remove Duration", "", "", {}, true},
        {"push button", "Add Duration", "", "", {"enabled"}},
        {"push button", "Set Default", "", "", {}, true},
        {"check box", "Restart the Timer When I Use My Computer", "",
         "Timed sessions count from the last time you used your computer."}},
       "",
       true},
      {"Triggers",
       [&] { return showPane("Triggers", kTriggers); },
       kTriggers,
       {{"panel", "Claude Code", "Not found", ""},
        {"push button", "Install Gemini CLI hooks\u2026", "",
         "Not found. Gemini CLI: Stays awake while a Gemini session is open."},
        {"push button", "At My Desk", "", "External display, on power"},
        {"check box", "Enable Automatic Keep-Awake", "",
         "Vigilix keeps your computer awake while any condition below matches. Right now: no "
         "conditions match"},
        {"push button", "Add Current Network", "",
         "Not connected to a Wi-Fi network. " + kPrivacyLines},
        {"push button", "Advanced", "", "", {"expandable"}},
        {"push button", "Keep Awake Until an App Quits\u2026", "", "Pick a running app to watch"},
        {"label", "Right now: no conditions match", "", ""}},
       "",
       true},
      {"the hooks sheet",
       [&] { return desktop_.press(kTriggers, "Install Claude Code hooks\u2026"); },
       "Install Hooks",
       {{"dialog", "Install Hooks", "",
         "Adds the Vigilix hooks for Claude Code to ~/.claude/settings.json. Left out, as no "
         "Claude Code program was found to tell its version: StopFailure (2.1.78+)"},
        {"label", "Install Hooks", "", ""},
        {"push button", "Cancel", "", "", {"enabled"}},
        {"push button", "Install", "", "", {"enabled"}}},
       "push button Cancel",
       true},
      {"the health sheet",
       [&] {
         return desktop_.press("Install Hooks", "Cancel") && desktop_.awaitGone("Install Hooks") &&
                showPane("General", kGeneral) &&
                desktop_.press(kGeneral, "Check Keep-Awake Health\u2026");
       },
       "Keep-Awake Health",
       {{"heading", "Keep-Awake Health", "", ""},
        {"push button", "Check Again", "", "", {"enabled"}},
        {"push button", "Done", "", "", {"enabled"}}},
       "push button Check Again"},
      {"the durations' add sheet",
       [&] {
         return desktop_.press("Keep-Awake Health", "Done") &&
                desktop_.awaitGone("Keep-Awake Health") && showPane("Durations", kDurations) &&
                desktop_.press(kDurations, "Add Duration");
       },
       "Add Duration",
       {{"spin button", "Hours", "1", ""},
        {"spin button", "Minutes", "0", ""},
        {"push button", "Add", "", "", {"enabled"}}},
       "spin button Hours"},
      {"the reset alert",
       [&] {
         return desktop_.press("Add Duration", "Cancel") && desktop_.awaitGone("Add Duration") &&
                desktop_.press(kDurations, "Reset Durations");
       },
       "Vigilix",
       {{"label", "Do you really want to reset the durations to the default values?", "", ""},
        {"push button", "Reset Durations", "", "", {"enabled"}},
        {"push button", "Cancel", "", "", {"enabled"}}},
       "push button Reset Durations"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.reach()) << logs();
    const auto top = desktop_.elements(row.window);
    EXPECT_EQ(faults(top, row.reads), std::vector<std::string>{}) << describe(top);
    if (!row.focused.empty()) {
      std::vector<std::string> focused;
      for (const AccessibleElement& e : top)
        if (e.has("focused")) focused.push_back(e.role + " " + e.name);
      EXPECT_EQ(focused, std::vector<std::string>{row.focused}) << describe(top);
    }
    if (row.noLooseWords) {
      for (const AccessibleElement& e : top)
        EXPECT_TRUE(e.role != "label" || e.has("label for")) << e.name;
    }
    if (!desktop_.scroll(row.window, 1)) continue;  // nothing to scroll
    const auto end = desktop_.elements(row.window);
    EXPECT_EQ(faults(end, row.reads), std::vector<std::string>{}) << describe(end);
    EXPECT_EQ(names(end), names(top));
    desktop_.scroll(row.window, 0);
  }
}

// The sections of General in the order they stand, and the buttons that
// act when pressed through the bus: a disclosure opens, a quick setup is
// added, a row selected through the table enables the row's buttons, the
// shortcut recorder records, and a button's menu opens on the screen with
// the focus, heard by a screen reader, in it.
TEST_F(AccessibleScreenTest, PressesAndSelectionsActAsClicksDo) {
  startApplication();
  ASSERT_TRUE(showPane("General", kGeneral)) << logs();
  std::vector<std::string> headings;
  for (const AccessibleElement& e : desktop_.elements(kGeneral))
    if (e.role == "heading") headings.push_back(e.name);
  std::vector<std::string> order{"Startup",        "Global Shortcut", "Display", "Safety",
                                 "Low Power Mode", "Notifications",   "Advanced"};
  if (VIGILIX_DIRECT_BUILD) order.insert(order.begin(), "Closed Lid");
  EXPECT_EQ(headings, order);

  struct Row {
    const char* name;
    const char* tab;
    const char* window;
    std::function<bool()> act;
    std::vector<Reads> reads;
    bool readsMenu = false;  // reads the menu the focus went into, not the window
  };
  std::vector<AccessibleElement> menu;
  // Recording is in what a screen reader reads of the focused recorder; `key` then ends it.
  const std::vector<Reads> recording{{"push button",
                                      "Keep Awake Shortcut",
                                      "Type shortcut",
                                      "Type shortcut. " + kRecorderCaption,
                                      {"focused"}}};
  const auto recordThen = [&](const char* key) {
    return desktop_.press(kGeneral, "Keep Awake Shortcut") &&
           waitUntil([&] { return faults(desktop_.elements(kGeneral), recording).empty(); }) &&
           TestChildProcess({"/usr/bin/xdotool", "key", key}, folder_ / "keys.log").wait() == 0;
  };
  const Row rows[] = {
      {"Advanced opens",
       "Triggers",
       kTriggers,
       [&] { return desktop_.press(kTriggers, "Advanced"); },
       {{"push button", "Advanced", "", "", {"expandable", "expanded"}},
        // The footer under the three reads with each of them.
        {"check box", "Network Activity", "", kAdvancedFooter},
        {"check box", "CPU Usage", "", kAdvancedFooter},
        {"check box", "Disk Activity", "", kAdvancedFooter}}},
      {"a quick setup is added",
       "Triggers",
       kTriggers,
       [&] { return desktop_.press(kTriggers, "At My Desk"); },
       {{"push button", "At My Desk", "Added", "Added. External display, on power"}}},
      {"a schedule shows its times of day",
       "Triggers",
       kTriggers,
       [&] { return desktop_.press(kTriggers, "Keep Awake on a Schedule"); },
       {{"spin button", "Start", "540 9:00 AM", ""}, {"spin button", "End", "1020 5:00 PM", ""}}},
      {"a row selected enables its buttons",
       "Durations",
       kDurations,
       [&] { return desktop_.selectRow(kDurations, 1); },
       {{"push button", "Remove Duration", "", "", {"enabled"}},
        {"push button", "Set Default", "", "", {"enabled"}}}},
      {"a shortcut recorded reads as the desktop writes it",
       "General",
       kGeneral,
       [&] { return recordThen("ctrl+alt+k"); },
       {{"push button", "Keep Awake Shortcut", "Ctrl+Alt+K", "Ctrl+Alt+K. " + kRecorderCaption}}},
      {"Esc ends a recording, and the recorder reads its shortcut again",
       "General",
       kGeneral,
       [&] { return recordThen("Escape"); },
       {{"push button", "Keep Awake Shortcut", "Ctrl+Alt+K", "Ctrl+Alt+K. " + kRecorderCaption}}},
      // Last: the open menu holds the pointer and the keyboard.
      {"Add +, scrolled out of sight, opens its menu under it with the focus in it",
       "Triggers",
       kTriggers,
       [&] {
         menu = desktop_.menuOpenedBy(kTriggers, "Add app", screen_.width(), screen_.height());
         return true;
       },
       {{"popup menu", "Add app", "", "", {"on screen", "under its button"}},
        {"menu item", "Choose Application\u2026", "", "", {"enabled"}}},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(showPane(row.tab, row.window)) << logs();
    EXPECT_TRUE(row.act()) << logs();
    // A menu's first row, whichever apps run, is where the focus went.
    auto check = [&](const std::vector<AccessibleElement>& read) {
      std::vector<std::string> found = faults(read, row.reads);
      if (row.readsMenu && (read.size() < 2 || !read[1].has("focused")))
        found.push_back("the first row has no focus");
      return found;
    };
    // The program acts on its next turn: read until it shows, within the reader's patience.
    std::vector<AccessibleElement> read;
    waitUntil([&] {
      read = row.readsMenu ? menu : desktop_.elements(row.window);
      return check(read).empty();
    });
    EXPECT_EQ(check(read), std::vector<std::string>{}) << describe(read);
  }
}

// The desktop entry's StartupWMClass, which docks and task lists match
// against the windows' class to tie them to the launcher.
std::string startupWMClass() {
  std::ifstream entry(VIGILIX_DESKTOP_ENTRY);
  for (std::string line; std::getline(entry, line);)
    if (line.starts_with("StartupWMClass=")) return line.substr(15);
  return "";
}

// Each window carries the application's icon and the class the desktop entry
// names; the settings window is sized and minimised as the desktop's own
// settings windows are, a sheet only with its window; a file chooser is
// titled and fits the screen with its buttons.
TEST_F(AccessibleScreenTest, WindowsCarryTheIconTheClassAndTheFrameTheDesktopExpects) {
  startApplication();
  struct Row {
    const char* name;
    std::function<bool()> reach;
    std::string window;
    bool resizable;
    bool minimisable;
  };
  const Row rows[] = {
      {"the welcome, a sheet", [] { return true; }, kWelcome, false, false},
      {"the settings window", [&] { return showPane("Triggers", kTriggers); }, kTriggers, true,
       true},
      {"a file chooser", [&] { return desktop_.press(kTriggers, "Watch a Download\u2026"); },
       "Watch a Download", true, false},
  };
  const std::string windowClass = startupWMClass();
  EXPECT_EQ(windowClass, "Vigilix");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.reach()) << logs();
    std::optional<WindowFacts> shown;
    ASSERT_TRUE(waitUntil([&] {
      for (const WindowFacts& facts : windowFacts(screen_.display(), "vigilix"))
        if (facts.title == row.window) shown = facts;
      return shown.has_value();
    })) << logs();
    EXPECT_GE(shown->iconPixels, 16 * 16);
    EXPECT_EQ(shown->className, windowClass);
    EXPECT_EQ(shown->resizable, row.resizable);
    EXPECT_EQ(shown->minimisable, row.minimisable);
    EXPECT_LE(shown->width, screen_.width());
    EXPECT_LE(shown->height, screen_.height() - 40);
  }
}

// One language and one clock in a window whatever the desktop's locale: the
// interface's English words with the region's clock, in the model's texts
// and in the toolkit's time fields alike.
TEST_F(AccessibleScreenTest, AWindowHasOneLanguageAndOneClock) {
  struct Row {
    const char* name;
    const char* locale;
    std::string durations;
    std::string start;
  };
  const Row rows[] = {
      {"a German desktop", "de_DE.UTF-8", "Indefinitely; 5 minutes; 10 minutes; 15 minutes",
       "540 09:00"},
      {"the C locale", "C.UTF-8", "Indefinitely; 5 minutes; 10 minutes; 15 minutes", "540 9:00 AM"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScopedEnvironment locale("LC_ALL", row.locale);
    startApplication();
    ASSERT_TRUE(showPane("Durations", kDurations)) << logs();
    const auto durations = desktop_.elements(kDurations);
    const auto table = std::ranges::find(durations, "table", &AccessibleElement::role);
    ASSERT_NE(table, durations.end()) << describe(durations);
    EXPECT_TRUE(table->value.starts_with(row.durations)) << table->value;
    ASSERT_TRUE(showPane("Triggers", kTriggers)) << logs();
    ASSERT_TRUE(desktop_.press(kTriggers, "Keep Awake on a Schedule")) << logs();
    std::vector<AccessibleElement> read;
    EXPECT_TRUE(waitUntil([&] {
      read = desktop_.elements(kTriggers);
      return faults(read, {{"spin button", "Start", row.start, ""}}).empty();
    })) << describe(read);
    app_.reset();
    std::filesystem::remove_all(folder_ / "home/.config");
  }
}

// The program under a window manager, which gives the keys to the active
// window, with real key events (XTest, through xdotool) sent to it.
class AccessibleKeysTest : public AccessibleScreenTest {
 protected:
  AccessibleKeysTest() : manager_(folder_, screen_) {}

  bool keys(const std::string& words) {
    std::vector<std::string> argv{"/usr/bin/xdotool", "key", "--delay", "50"};
    for (auto word : std::views::split(words, ' ')) argv.emplace_back(word.begin(), word.end());
    return TestChildProcess(argv, folder_ / "keys.log").wait() == 0;
  }
  // The faults of `window`'s elements against `check`, once there are none or
  // the reader's patience runs out.
  std::vector<std::string> awaitRead(
      const std::string& window,
      const std::function<std::vector<std::string>(const std::vector<AccessibleElement>&)>& check) {
    std::vector<AccessibleElement> read;
    std::vector<std::string> found;
    waitUntil([&] {
      read = desktop_.elements(window);
      found = check(read);
      return found.empty();
    });
    if (!found.empty()) found.push_back(describe(read));
    return found;
  }

  WindowManager manager_;
};

using Check = std::function<std::vector<std::string>(const std::vector<AccessibleElement>&)>;

Check reads(std::vector<Reads> wanted) {
  return [wanted](const std::vector<AccessibleElement>& read) { return faults(read, wanted); };
}

// Exactly one element has the focus, and it is a named control of the window.
std::vector<std::string> oneNamedFocus(const std::vector<AccessibleElement>& read) {
  std::vector<std::string> focused;
  for (const AccessibleElement& e : read)
    if (e.has("focused")) focused.push_back(e.role + " " + e.name);
  if (focused.size() == 1 && !focused.front().ends_with(' ')) return {};
  return {"focused: " + std::to_string(focused.size())};
}

// The scroll bar at its end: its value as far as it goes, past its start.
std::vector<std::string> scrolledTo(const std::vector<AccessibleElement>& read, bool end) {
  for (const AccessibleElement& e : read) {
    if (e.role != "scroll bar") continue;
    const auto of = e.value.find(" of ");
    if (of == std::string::npos) return {"no range " + e.value};
    const double at = std::stod(e.value.substr(0, of));
    const double last = std::stod(e.value.substr(of + 4));
    if (at > 0 && (!end || at == last)) return {};
    return {"scrolled to " + e.value};
  }
  return {"no scroll bar"};
}

// Each row brings up a window's control, presses the keys a person would,
// then reads the window: keys act on the control that has the focus and on
// the pane that shows, and what scrolls scrolls by keys.
TEST_F(AccessibleKeysTest, KeysActOnTheFocusedControlOfThePaneShown) {
  startApplication();
  const std::string restart = "Restart the Timer When I Use My Computer";
  const std::string automatic = "Enable Automatic Keep-Awake";
  struct Row {
    const char* name;
    std::function<bool()> reach;
    const char* keys;
    std::string window;
    Check check;
    std::vector<std::string> windows = {};  // all that show after, when it matters
  };
  const Row rows[] = {
      {"Return on a Durations check box, reached past Add Duration, opens no sheet; Space turns "
       "it on",
       [&] {
         return showPane("Durations", kDurations) && desktop_.focus(kDurations, "Add Duration") &&
                desktop_.focus(kDurations, restart);
       },
       "Return space",
       kDurations,
       reads({{"check box",
               restart,
               "",
               "Timed sessions count from the last time you used your computer.",
               {"checked", "focused"}}}),
       {kDurations}},
      {"Return on a Triggers check box installs no hooks; Space turns it on",
       [&] { return showPane("Triggers", kTriggers) && desktop_.focus(kTriggers, automatic); },
       "Return space",
       kTriggers,
       reads({{"check box",
               automatic,
               "",
               "Vigilix keeps your computer awake while any condition below matches. Right now: "
               "no conditions match",
               {"checked", "focused"}}}),
       {kTriggers}},
      {"Esc on the install sheet leaves the focus on the button that opened it",
       [&] {
         return showPane("Triggers", kTriggers) &&
                desktop_.focus(kTriggers, "Install Claude Code hooks\u2026") && keys("Return") &&
                waitUntil([&] { return std::ranges::count(desktop_.windows(), "Install Hooks"); });
       },
       "Escape",
       kTriggers,
       [](const std::vector<AccessibleElement>& read) -> std::vector<std::string> {
         for (const AccessibleElement& e : read)
           if (e.has("focused") && e.name == "Install Claude Code hooks\u2026") return {};
         return {"the install button lost the focus"};
       },
       {kTriggers}},
      {"Return on the recorder records, and opens no health sheet",
       [&] {
         return showPane("General", kGeneral) && desktop_.focus(kGeneral, "Keep Awake Shortcut");
       },
       "Return ctrl+alt+j",
       kGeneral,
       [](const std::vector<AccessibleElement>& read) -> std::vector<std::string> {
         for (const AccessibleElement& e : read)
           if (e.name == "Keep Awake Shortcut" && e.description.starts_with("Ctrl+Alt+J"))
             return {};
         return {"no recorder described with Ctrl+Alt+J"};
       },
       {kGeneral}},
      {"Ctrl+Tab from General focuses a control of Durations",
       [&] { return desktop_.focus(kGeneral, "Open at Login"); }, "ctrl+Tab", kDurations,
       oneNamedFocus},
      {"Down after Ctrl+Tab changes no setting of the pane left",
       [&] { return showPane("General", kGeneral) && desktop_.focus(kGeneral, "Battery Floor"); },
       "ctrl+Tab Down ctrl+shift+Tab", kGeneral,
       reads({{"combo box", "Battery Floor", "30%", "", {"focused"}}})},
      {"Page Down scrolls Keep-Awake Health",
       [&] {
         // Once the sheet shows, which the keys go to.
         return desktop_.press(kGeneral, "Check Keep-Awake Health\u2026") &&
                !desktop_.elements("Keep-Awake Health").empty();
       },
       "Page_Down", "Keep-Awake Health",
       [](const std::vector<AccessibleElement>& read) { return scrolledTo(read, false); }},
      {"End scrolls it to its last line", [] { return true; }, "End", "Keep-Awake Health",
       [](const std::vector<AccessibleElement>& read) { return scrolledTo(read, true); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.reach()) << logs();
    ASSERT_TRUE(keys(row.keys));
    EXPECT_EQ(awaitRead(row.window, row.check), std::vector<std::string>{}) << logs();
    if (!row.windows.empty()) {
      EXPECT_EQ(desktop_.windows(), row.windows);
    }
  }
}

// What a screen reader (Orca, run as a person runs it, its speech read from
// its log) says as a person works the windows by keys: the push button the
// panes turn to, with its state; the install sheet, with what it adds where.
// (The recorder's change of state is read on the bus: Orca speaks a change of
// description only when it gets round to it, which a loaded machine may not see.)
TEST_F(AccessibleKeysTest, AScreenReaderSpeaksWhatTheKeysBringWithItsState) {
  if (!std::filesystem::exists("/usr/bin/orca")) GTEST_SKIP() << "no screen reader installed";
  // A reader on a machine busy with other tests falls behind the focus and drops what it was to
  // say, as it would for a person: the suite runs this row alone (ScreenReaderAlone).
  if (std::getenv("VIGILIX_TEST_ALONE") == nullptr) GTEST_SKIP() << "run alone";
  startApplication();
  ASSERT_TRUE(showPane("General", kGeneral) && desktop_.focus(kGeneral, "Open at Login"));
  const std::filesystem::path log = folder_ / "orca.log";
  TestChildProcess orca({"/usr/bin/python3", VIGILIX_SCREEN_READER, "--debug-file", log.string()},
                        folder_ / "orca.out");
  // Everything it said since `from` characters into its log.
  const auto spoken = [&](std::size_t from) {
    std::string said;
    const std::string text = readFile(log);
    for (auto at = text.find("SPEECH OUTPUT: '", from); at != std::string::npos;
         at = text.find("SPEECH OUTPUT: '", at + 1))
      said += text.substr(at + 16, text.find('\'', at + 16) - at - 16) + " | ";
    return said;
  };
  const auto says = [&](const std::function<bool()>& act, const std::string& words) {
    const std::size_t before = readFile(log).size();
    return act() &&
           waitUntil([&] { return spoken(before).contains(words); }, std::chrono::seconds(10));
  };
  // Until the reader speaks the control Tab brings: it speaks in the order things came, so it has
  // then caught up with the program. A focus that moved on before the reader got to it goes
  // unsaid, as it would for a person, so a retry first goes back and waits to hear it.
  const auto caughtUp = [&] {
    return waitUntil(
        [&] {
          if (says([&] { return keys("Tab"); }, "Keep Awake When Vigilix Opens")) return true;
          says([&] { return desktop_.focus(kGeneral, "Open at Login"); }, "Open at Login");
          return false;
        },
        std::chrono::minutes(2));
  };
  ASSERT_TRUE(caughtUp()) << spoken(0) << readFile(folder_ / "orca.out");
  struct Row {
    const char* name;
    const char* keys;
    std::string wanted;
  };
  const Row rows[] = {
      {"two panes on, the agent button with its status", "ctrl+Tab ctrl+Tab",
       "Install Claude Code hooks\u2026 push button. | Not found."},
      {"Return opens the install sheet, which says what it adds where", "Return",
       "Adds the Vigilix hooks for Claude Code to ~/.claude/settings.json."},
      // The window's name then the button: none of the pane's words between.
      {"Esc closes it: the pane is back on the button, none of its loose words read", "Escape",
       "Triggers \u2014 Vigilix dialog. | Install Claude Code hooks\u2026 push button."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t from = readFile(log).size();
    ASSERT_TRUE(keys(row.keys));
    EXPECT_TRUE(waitUntil([&] { return spoken(from).contains(row.wanted); })) << spoken(from);
  }
  // The controls the focus moved between were never said to change their names: each move shows
  // the pane again, and a reader told of a change at every key falls behind (Orca 43 fails on
  // each such event).
  for (const char* control : {"Open at Login", "Keep Awake When Vigilix Opens"})
    EXPECT_FALSE(readFile(log).contains(
        std::string("object:property-change:accessible-name for [check box | ") + control))
        << control;
}

// The durations' reset alert's keys follow its buttons' roles whichever order
// the desktop lays them out in: Return resets, Tab Return cancels.
TEST_F(AccessibleKeysTest, TheAlertsKeysFollowItsButtonsInEitherOrder) {
  const char* kept = "Indefinitely; 10 minutes";
  const char* reset = "Indefinitely; 5 minutes";
  struct Row {
    const char* name;
    const char* theme;  // else the toolkit's own
    const char* keys;
    const char* durations;
  };
  const Row rows[] = {
      {"the toolkit's order: Return resets", nullptr, "Return", reset},
      {"the toolkit's order: Tab Return keeps", nullptr, "Tab Return", kept},
      {"Cancel first, as GTK's theme lays it out: Return resets", "gtk3", "Return", reset},
      {"Cancel first: Tab Return keeps", "gtk3", "Tab Return", kept},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScopedEnvironment theme("QT_QPA_PLATFORMTHEME", row.theme);
    startApplication();
    ASSERT_TRUE(showPane("Durations", kDurations)) << logs();
    ASSERT_TRUE(desktop_.selectRow(kDurations, 1) && desktop_.press(kDurations, "Remove Duration"));
    const auto durations = [&](const char* wanted) {
      return awaitRead(kDurations, [wanted](const std::vector<AccessibleElement>& read) {
        for (const AccessibleElement& e : read)
          if (e.role == "table" && e.value.starts_with(wanted)) return std::vector<std::string>{};
        return std::vector<std::string>{std::string("the durations do not start ") + wanted};
      });
    };
    ASSERT_EQ(durations(kept), std::vector<std::string>{});
    ASSERT_TRUE(desktop_.press(kDurations, "Reset Durations")) << logs();
    ASSERT_TRUE(waitUntil([&] { return std::ranges::count(desktop_.windows(), "Vigilix") == 1; }));
    ASSERT_TRUE(keys(row.keys));
    EXPECT_EQ(durations(row.durations), std::vector<std::string>{}) << logs();
    app_.reset();
    std::filesystem::remove_all(folder_ / "home/.config");
  }
}

// However many files it follows, the program holds one inotify instance, with the settings
// window open on the pane that follows the agent tools' files as well: every follower of its
// loop shares it. (None only where inotify cannot be had, which its log then says.)
TEST_F(AccessibleScreenTest, TheProgramFollowsItsFilesThroughOneInotifyInstance) {
  startApplication();
  ASSERT_TRUE(showPane("Triggers", kTriggers)) << logs();
  ASSERT_TRUE(waitUntil([&] {
    return faults(desktop_.elements(kTriggers),
                  {{"push button", "Install Claude Code hooks\u2026", "", kClaudeCodeNotFound}})
        .empty();
  })) << logs();
  const auto inotify = [&] {
    std::size_t found = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(app_->pid()) + "/fd")) {
      std::error_code error;
      found += std::filesystem::read_symlink(entry.path(), error) == "anon_inode:inotify";
    }
    return found;
  };
  const std::size_t held = inotify();
  EXPECT_EQ(held, readFile(folder_ / "app.log").contains("Cannot follow files") ? 0U : 1U)
      << logs();
}

}  // namespace
}  // namespace vigilix::testing
