// The settings window as the direct build shows it (the closed-lid section,
// the agent and chat sections, the command-line tool row), rendered by Qt
// and checked as a person meets it: every text whole and each caption under
// its control (CTest runs those again at twice the scale), Tab through every
// control in reading order, the arrows in the durations, Return and Escape
// in the sheets and alerts, and what a screen reader says for each control.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <map>

#include "agentsettings/agent_hook_features.h"
#include "agentsettings/agent_settings_section.h"
#include "closedlid/closed_lid_dialogs.h"
#include "closedlid/closed_lid_settings_section.h"
#include "direct/presence/presence_settings_section.h"
#include "health/app_notification_names.h"
#include "menubar/activation_durations_controller.h"
#include "menubar/deadline_picker.h"
#include "menubar/global_shortcut_center.h"
#include "settings/about_settings_pane.h"
#include "settings/settings_window.h"
#include "settings/triggers/triggers_settings_pane.h"
#include "testing/closedlid/closed_lid_test_world.h"
#include "testing/fake_hot_keys.h"
#include "testing/fake_login_item.h"
#include "testing/pinned_locale.h"
#include "testing/qt/appearance_check.h"
#include "testing/qt/layout_check.h"
#include "testing/qt/test_screen.h"
#include "testing/settings/recording_triggers_hub.h"
#include "testing/temporary_root.h"
#include "testing/test_platform.h"

namespace vigilix {
namespace {

using platform::View;
using platform::WindowRendering;
using testing::CaptionOf;

using IdleHub = testing::RecordingTriggersHub;

// Each caption of the panes and the control it stands under.
const std::vector<CaptionOf> kCaptions{
    {"Stops if your computer gets hot", "On Battery, Stop After"},
    {"Vigilix locks your computer when you close the lid.", "Remove Helper\u2026", true},
    {"Automatically opens Vigilix when you start your computer.", "Open at Login", true},
    {"Starts or stops keeping your computer awake from any app.", "Keep Awake Shortcut", true},
    {"Trays show no text beside the icon", "Show Time Left in Tray", true},
    {"Vigilix lets your computer sleep while it's very hot", "Stop Keeping Awake on Low Battery",
     true},
    {"Turn on the power saver profile", "Stop Keeping Awake in Low Power Mode", true},
    {"Timed sessions count from the last time", "Restart the Timer When I Use My Computer"},
    {"Moves the pointer by one pixel", "Keep Chat Apps Active"},
    {"Vigilix keeps your computer awake while any condition", "Enable Automatic Keep-Awake", true},
    {"Not connected to a Wi-Fi network.", "Add Current Network"},
    {"On when any microphone or camera is in use.", "Not connected to a Wi-Fi network.", true},
    {"Conditions apply only while your computer is connected", "Only While on Power", true},
    {"Uses your computer's time zone.", "Keep Awake on a Schedule", true},
};

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

class WindowLayoutTest : public ClosedLidTest {
 public:
  WindowLayoutTest() {
    sections.agents = installAgentHookFeatures();
    sections.closedLid = [this]() -> std::shared_ptr<View> {
      return VGXClosedLidSettingsSection::make(controller, defaults, {});
    };
    VGXPresenceInputs inputs;
    inputs.mayPostEvents = [] { return true; };
    inputs.display = VGXPresenceDisplay::xtest;
    VGXPresencePoster::Functions functions;
    functions.schedule = [](double, std::function<void()>) { return [] {}; };
    functions.now = [] { return platform::Date(0); };
    auto presence = VGXPresenceFeature::make(standard, inputs, functions);
    presence->install();
    sections.chat = [presence] { return VGXPresenceSettingsSection::make(presence); };
    controller.recompute(false);
    standard.set(kDZLDidShowWelcomeKey, true);
    triggers =
        VGXTriggersSettingsViewController::make(standard, std::make_shared<IdleHub>(), sections);
    window = DZLSettingsWindow::make({standard,
                                      durations,
                                      loginItem,
                                      *shortcuts,
                                      "sudo ln -sf '/opt/vigilix/vigilix' /usr/local/bin/vigilix",
                                      {},
                                      [] {},
                                      triggers,
                                      sections.closedLid});
    window->makeKeyAndOrderFront();
    platform.runUntilIdle();
    WindowRendering::flush();
  }
  ~WindowLayoutTest() override { window->close(); }

  QWidget* dialog() { return screen.dialogOf(window.get()); }
  // Shows `pane` and calls `look` at every scroll position a page apart
  // (less a little), from its top to its end.
  void throughPane(const char* pane, const std::function<void(QWidget*)>& look) {
    ASSERT_TRUE(window->selectPaneWithIdentifier(pane));
    auto* scroll = dynamic_cast<platform::ScrollView*>(window->selectedPaneView().get());
    for (double offset = 0;; offset += 80) {
      if (scroll) scroll->scrollToVerticalOffset(offset);
      window->layoutIfNeeded();
      WindowRendering::flush();
      look(dialog());
      if (!scroll || offset >= scroll->maximumVerticalOffset()) break;
    }
  }
  // A key where the person's keyboard sends it: the focused widget.
  void press(QWidget* shown, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(shown->focusWidget() ? shown->focusWidget() : shown, key, modifiers);
    platform.runUntilIdle();
    WindowRendering::flush();
  }
  const View* focused() const {
    auto* responder = window->firstResponder();
    return responder == window.get() ? nullptr : static_cast<const View*>(responder);
  }

  testing::QtScreen screen;
  testing::TestPlatform platform;
  testing::PinnedLocale pin{"en_GB", "Europe/London"};
  testing::TemporaryRoot root;
  platform::UserDefaults& standard = platform::UserDefaults::standard();
  DZLActivationDurationsController durations{standard};
  testing::FakeLoginItem loginItem;
  testing::FakeHotKeys hotKeys;
  std::shared_ptr<VGXGlobalShortcutCenter> shortcuts =
      VGXGlobalShortcutCenter::create(standard, hotKeys);
  VGXSettingsSections sections;
  std::shared_ptr<VGXTriggersSettingsViewController> triggers;
  std::shared_ptr<DZLSettingsWindow> window;
};

TEST_F(WindowLayoutTest, EveryPaneShowsAllItsTextWithEachCaptionUnderItsControl) {
  std::vector<std::string> judged;
  for (const char* pane : {"general", "durations", "triggers"}) {
    SCOPED_TRACE(pane);
    std::vector<std::string> faults;
    throughPane(pane, [&](QWidget* shown) {
      for (auto& fault : testing::layoutFaults(shown)) faults.push_back(fault);
      for (auto& fault : testing::captionFaults(shown, kCaptions, &judged)) faults.push_back(fault);
    });
    testing::saveScreenshot(dialog(), std::string("layout_") + pane);
    std::ranges::sort(faults);
    faults.erase(std::ranges::unique(faults).begin(), faults.end());
    EXPECT_TRUE(faults.empty()) << joined(faults);
  }
  for (const CaptionOf& pair : kCaptions) {
    EXPECT_NE(std::ranges::find(judged, pair.caption), judged.end())
        << "\"" << pair.caption << "\" was never on screen with \"" << pair.control << "\"";
  }
}

// A section of "label  control" rows reads as a form: every control starts at
// one edge, past the section's widest label.
TEST_F(WindowLayoutTest, EachFormSectionStartsItsControlsAtOneEdge) {
  struct Row {
    const char* name;
    std::vector<std::string> labels;
    std::vector<std::string> controls;  // each in its label's row
  };
  const Row rows[] = {
      {"closed lid",
       {"Battery Floor", "On Battery, Stop After"},
       {"Battery Floor", "On Battery, Stop After"}},
      {"health and welcome",
       {"Keep-Awake Health", "Welcome"},
       {"Check Keep-Awake Health\u2026", "Show Welcome Again"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<QRect> labels;
    std::vector<QRect> controls;
    // Where the whole section is on the screen at once.
    throughPane("general", [&](QWidget* shown) {
      if (!controls.empty()) return;
      auto find = [&](const std::string& text, bool label) -> std::optional<QRect> {
        for (const QWidget* widget : testing::shownChildren(shown)) {
          if (widget->mask().isEmpty() && testing::textOf(widget) == text &&
              (qobject_cast<const QLabel*>(widget) != nullptr) == label)
            return widget->geometry();
        }
        return std::nullopt;
      };
      std::vector<QRect> foundLabels, foundControls;
      for (std::size_t i = 0; i < row.labels.size(); ++i) {
        const auto label = find(row.labels[i], true);
        const auto control = find(row.controls[i], false);
        if (!label || !control) return;
        foundLabels.push_back(*label);
        foundControls.push_back(*control);
      }
      labels = std::move(foundLabels);
      controls = std::move(foundControls);
    });
    ASSERT_EQ(controls.size(), row.controls.size()) << "the section is never wholly on screen";
    int widestLabelEnd = 0;
    for (const QRect& label : labels) widestLabelEnd = std::max(widestLabelEnd, label.right());
    for (std::size_t i = 0; i < controls.size(); ++i) {
      SCOPED_TRACE(row.controls[i]);
      EXPECT_EQ(controls[i].left(), controls.front().left());
      EXPECT_GT(controls[i].left(), widestLabelEnd);
      EXPECT_TRUE(controls[i].top() <= labels[i].center().y() &&
                  labels[i].center().y() <= controls[i].bottom());
    }
  }
}

// Each sheet and alert as it shows, answered from the keyboard: Escape is
// its cancel, Return its default button.
TEST_F(WindowLayoutTest, EverySheetAndAlertShowsAllItsTextAndAnswersItsKeys) {
  auto& pane = window->durationsPane();
  auto& general = window->generalPane();
  auto agents = std::dynamic_pointer_cast<VGXAgentSettingsSection>(triggers->agentSection());
  auto chat = std::dynamic_pointer_cast<VGXPresenceSettingsSection>(triggers->chatSection());
  ASSERT_TRUE(agents && chat);
  int menuRequests = 0;
  auto observer = platform::NotificationCenter::defaultCenter().addObserver(
      kVGXOpenStatusMenuNotification, nullptr, nullptr,
      [&](const platform::Notification&) { ++menuRequests; });
  const std::size_t listed = durations.activationDurations().size();
  auto entries = [&] { return durations.activationDurations().size() - listed; };
  struct Row {
    const char* name;
    const char* pane;
    std::function<std::shared_ptr<platform::Window>()> open;
    Qt::Key key;
    std::function<bool()> answered;
    const char* block = nullptr;  // the start of a text shown as written
  };
  const Row rows[] = {
      {"welcome: Not Now", "general",
       [&] { return general.setShowWelcome(true), general.welcomeSheet()->window(); },
       Qt::Key_Escape, [&] { return window->isVisible() && menuRequests == 0; }},
      {"add_duration: Cancel", "durations",
       [&] { return pane.addButton()->performClick(), pane.addSheet()->window(); }, Qt::Key_Escape,
       [&] { return entries() == 0; }},
      {"add_duration_refused: Add", "durations",
       [&] {
         pane.addButton()->performClick();
         pane.addSheet()->hoursField()->setStringValue("1000");
         pane.addSheet()->addButton()->performClick();  // clamped to 999 with the error line
         return pane.addSheet()->window();
       },
       Qt::Key_Return, [&] { return entries() == 1; }},
      {"reset_alert: Cancel", "durations",
       [&] { return pane.resetButton()->performClick(), pane.resetAlertWindow(); }, Qt::Key_Escape,
       [&] { return entries() == 1; }},
      {"reset_alert: Reset Durations", "durations",
       [&] { return pane.resetButton()->performClick(), pane.resetAlertWindow(); }, Qt::Key_Return,
       [&] { return entries() == 0; }},
      {"agent_install_sheet: Cancel", "triggers",
       [&] {
         agents->rows().at(0)->buttons().at(0)->performClick();
         return agents->presentedSheet()->window();
       },
       Qt::Key_Escape, [&] { return agents->rows().at(0)->texts().at(1) == "Not found"; }, "{"},
      {"chat_explanation: Cancel", "triggers",
       [&] { return chat->toggle()->performClick(), chat->presentedSheet()->window(); },
       Qt::Key_Escape, [&] { return !chat->toggle()->isOn(); }},
      {"welcome: Open Menu", "general",
       [&] { return general.setShowWelcome(true), general.welcomeSheet()->window(); },
       Qt::Key_Return, [&] { return !window->isVisible() && menuRequests == 1; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(window->selectPaneWithIdentifier(row.pane));
    platform.runUntilIdle();
    const auto sheet = row.open();
    ASSERT_TRUE(sheet);
    WindowRendering::flush();
    QWidget* shown = screen.dialogOf(sheet.get());
    ASSERT_TRUE(shown);
    testing::saveScreenshot(shown, std::string("layout_") + row.name);
    auto faults = testing::layoutFaults(shown);
    if (row.block)
      std::ranges::copy(testing::textBlockFaults(shown, row.block), std::back_inserter(faults));
    EXPECT_TRUE(faults.empty()) << joined(faults);
    press(shown, row.key);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(window->attachedSheet(), nullptr);
    EXPECT_TRUE(row.answered());
  }
}

class WindowAppearanceTest : public WindowLayoutTest {
 public:
  ~WindowAppearanceTest() override {
    QApplication::setPalette(QApplication::style()->standardPalette());
  }
  // Every window a person meets: each pane, and each sheet, alert and
  // window opened over the pane named.
  struct ShownWindow {
    const char* name;
    const char* pane;  // the pane shown beneath, or the pane itself without `open`
    std::function<std::shared_ptr<platform::Window>()> open;
    const char* block = nullptr;  // the start of a text shown as written
  };
  std::vector<ShownWindow> everyWindow() {
    auto* durationsPane = &window->durationsPane();
    auto* general = &window->generalPane();
    auto agents = std::dynamic_pointer_cast<VGXAgentSettingsSection>(triggers->agentSection());
    auto chat = std::dynamic_pointer_cast<VGXPresenceSettingsSection>(triggers->chatSection());
    if (!agents || !chat) return {};
    auto picker = [] { return VGXDeadlinePicker::current()->window(); };
    auto alert = [](std::shared_ptr<platform::Alert> shown) {
      VGXClosedLidDialogs::present(shown, 0, [](bool) {});
      return shown->window();
    };
    return {
        {"general pane", "general", nullptr},
        {"durations pane", "durations", nullptr},
        {"triggers pane", "triggers", nullptr},
        {"welcome", "general",
         [=, this] { return general->setShowWelcome(true), general->welcomeSheet()->window(); }},
        {"add duration", "durations",
         [=, this] {
           return durationsPane->addButton()->performClick(), durationsPane->addSheet()->window();
         }},
        {"reset alert", "durations",
         [=, this] {
           return durationsPane->resetButton()->performClick(), durationsPane->resetAlertWindow();
         }},
        {"agent install sheet", "triggers",
         [=, this] {
           agents->rows().at(0)->buttons().at(0)->performClick();
           return agents->presentedSheet()->window();
         },
         "{"},
        {"chat explanation", "triggers",
         [=, this] { return chat->toggle()->performClick(), chat->presentedSheet()->window(); }},
        {"custom duration", "general",
         [=, this] { return VGXDeadlinePicker::presentDuration([](double) {}), picker(); }},
        {"keep awake until", "general",
         [=, this] { return VGXDeadlinePicker::presentUntil([](platform::Date) {}), picker(); }},
        {"about", "general", [=, this] { return about.show(), about.window(); }},
        {"closed-lid enable alert", "general",
         [=, this] { return alert(VGXClosedLidDialogs::makeEnableConfirmation(30, 3)); }},
        {"closed-lid removal alert", "general",
         [=, this] { return alert(VGXClosedLidDialogs::makeRemovalConfirmation()); }},
    };
  }
  VGXAboutWindow about{{{"CFBundleShortVersionString", "1.0.0"}, {"CFBundleVersion", "1"}},
                       std::nullopt};
  // Scrolls the pane shown until the control named `name` is on the screen:
  // only what is scrolled into sight is.
  void ensureShown(const char* name) {
    auto* scroll = dynamic_cast<platform::ScrollView*>(window->selectedPaneView().get());
    for (double offset = 0; scroll && !testing::accessibleControl(dialog(), name); offset += 80) {
      scroll->scrollToVerticalOffset(offset);
      window->layoutIfNeeded();
      WindowRendering::flush();
      if (offset >= scroll->maximumVerticalOffset()) break;
    }
  }
  // The desktop's scheme changes while windows are open: Qt tells the windows
  // from its event loop.
  static void setPaletteWhileOpen(const QPalette& palette) {
    QApplication::setPalette(palette);
    QCoreApplication::processEvents();
  }
  // Tab as the person presses it; the widget that has the focus after.
  QWidget* tab(QWidget* shown) {
    // The desktop gives the window it shows the keyboard.
    if (!shown->isActiveWindow()) {
      shown->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(shown, 10000));
    }
    press(shown, Qt::Key_Tab);
    QWidget* focused = shown->focusWidget();
    return focused && focused->hasFocus() ? focused : nullptr;
  }
};

// Every pane, sheet and alert in the desktop's light and dark schemes: each
// text reads at 4.5:1 or more against what is behind it, and each control
// Tab reaches shows that it has the focus.
TEST_F(WindowAppearanceTest, EveryWindowReadsAndShowsTheFocusInLightAndDarkSchemes) {
  const auto rows = everyWindow();
  ASSERT_FALSE(rows.empty());
  // Each scheme as the desktop had it when the window opened, and the dark
  // one set while every window is open, which they follow.
  auto schemes = testing::checkedPalettes();
  schemes.emplace_back("dark_set_while_open", testing::darkPalette());
  const QPalette light = schemes.front().second;
  for (const auto& [scheme, palette] : schemes) {
    const bool whileOpen = scheme == "dark_set_while_open";
    QApplication::setPalette(whileOpen ? light : palette);
    window->close();
    window->makeKeyAndOrderFront();
    platform.runUntilIdle();
    WindowRendering::flush();
    if (whileOpen) setPaletteWhileOpen(palette);
    ASSERT_EQ(dialog()->palette().color(QPalette::Window), palette.color(QPalette::Window));
    for (const auto& row : rows) {
      SCOPED_TRACE(scheme + " " + row.name);
      std::vector<std::string> faults;
      if (!row.open) {
        throughPane(row.pane, [&](QWidget* shown) {
          for (auto& fault : testing::contrastFaults(shown)) faults.push_back(fault);
        });
        ASSERT_TRUE(window->selectPaneWithIdentifier(row.pane));
        window->layoutIfNeeded();
        WindowRendering::flush();
        testing::saveScreenshot(dialog(), std::string("appearance_") + scheme + "_" + row.name);
        const auto focus = testing::focusFaults(dialog(), 40, [&] { return tab(dialog()); });
        faults.insert(faults.end(), focus.begin(), focus.end());
      } else {
        ASSERT_TRUE(window->selectPaneWithIdentifier(row.pane));
        platform.runUntilIdle();
        if (whileOpen) setPaletteWhileOpen(light);
        const auto opened = row.open();
        ASSERT_TRUE(opened);
        WindowRendering::flush();
        QWidget* shown = screen.dialogOf(opened.get());
        ASSERT_TRUE(shown);
        if (whileOpen) setPaletteWhileOpen(palette);
        testing::saveScreenshot(shown, std::string("appearance_") + scheme + "_" + row.name);
        faults = testing::contrastFaults(shown);
        const auto focus = testing::focusFaults(shown, 12, [&] { return tab(shown); });
        faults.insert(faults.end(), focus.begin(), focus.end());
        // Escape closes every one of them, as it does the desktop's dialogs.
        press(shown, Qt::Key_Escape);
        EXPECT_FALSE(opened->isVisible());
      }
      std::ranges::sort(faults);
      faults.erase(std::ranges::unique(faults).begin(), faults.end());
      EXPECT_TRUE(faults.empty()) << joined(faults);
    }
  }
}

// Every window used through assistive technology alone, as AT-SPI does:
// each control found by its visible name, its action acting on the model.
TEST_F(WindowAppearanceTest, EachWindowIsUsedThroughItsAccessibleActions) {
  auto agents = std::dynamic_pointer_cast<VGXAgentSettingsSection>(triggers->agentSection());
  ASSERT_TRUE(agents);
  auto& general = window->generalPane();
  auto sheetShown = [&] { return window->attachedSheet() != nullptr; };
  auto noSheet = [&] { return window->attachedSheet() == nullptr; };
  auto checked = [&](const char* name) {
    ensureShown(name);
    QAccessibleInterface* node = testing::accessibleControl(dialog(), name);
    return node && node->state().checked;
  };
  ASSERT_TRUE(window->selectPaneWithIdentifier("general"));
  const bool trayTime = checked("Show Time Left in Tray");
  auto& durationsPane = window->durationsPane();
  // A combo box's list shows; closed again for the rows after.
  auto listShown = [&] {
    ensureShown("Battery Floor");
    QAccessibleInterface* node = testing::accessibleControl(dialog(), "Battery Floor");
    auto* box = node ? qobject_cast<QComboBox*>(node->object()) : nullptr;
    const bool shown = box && box->view()->isVisible();
    if (shown) box->hidePopup();
    return shown;
  };
  struct Row {
    const char* name;
    const char* pane;
    const char* control;
    QString action;
    std::function<bool()> acted;
    std::optional<double> value = std::nullopt;  // set through the value, not an action
  };
  const QString press = QAccessibleActionInterface::pressAction();
  const Row rows[] = {
      {"a check box toggles", "general", "Show Time Left in Tray",
       QAccessibleActionInterface::toggleAction(),
       [&] { return checked("Show Time Left in Tray") != trayTime; }},
      {"a combo box opens its list", "general", "Battery Floor",
       QAccessibleActionInterface::showMenuAction(), listShown},
      {"a button opens the welcome", "general", "Show Welcome Again", press,
       [&] { return general.welcomeSheet() && sheetShown(); }},
      {"the welcome's button closes it", "general", "Not Now", press, noSheet},
      {"a button opens an alert", "durations", "Reset Durations", press, sheetShown},
      {"the alert's Cancel closes it", "durations", "Cancel", press, noSheet},
      {"a button opens a sheet", "durations", "Add Duration", press, sheetShown},
      {"its spin box takes a number",
       "durations",
       "Minutes",
       {},
       [&] { return durationsPane.addSheet()->minutesField()->stringValue() == "25"; },
       25},
      {"the sheet's Cancel closes it", "durations", "Cancel", press, noSheet},
      {"an agent's button opens its sheet", "triggers", "Install Claude Code hooks\u2026", press,
       [&] { return agents->presentedSheet() && sheetShown(); }},
      {"its Cancel closes it", "triggers", "Cancel", press, noSheet},
      {"a quick setup card applies its recipe", "triggers", "At My Desk", press,
       [&] {
         QAccessibleInterface* card = testing::accessibleControl(dialog(), "At My Desk");
         return card && card->text(QAccessible::Value) == "Added";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (!window->attachedSheet()) {
      ASSERT_TRUE(window->selectPaneWithIdentifier(row.pane));
    }
    platform.runUntilIdle();
    WindowRendering::flush();
    const auto sheet = window->attachedSheet();
    QAccessibleInterface* control = nullptr;
    if (sheet) {
      control = testing::accessibleControl(screen.dialogOf(sheet.get()), row.control);
    } else {
      ensureShown(row.control);
      control = testing::accessibleControl(dialog(), row.control);
    }
    ASSERT_TRUE(control) << row.control << " is not found by its name";
    if (row.value) {
      ASSERT_TRUE(control->valueInterface());
      control->valueInterface()->setCurrentValue(*row.value);
    } else {
      ASSERT_TRUE(control->actionInterface()->actionNames().contains(row.action));
      control->actionInterface()->doAction(row.action);
    }
    // Qt shows a pressed button for a moment before it clicks, as on the desktop.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          platform.runUntilIdle();
          return row.acted();
        },
        10000));
  }
}

// Controls that open or grow a part of their pane, used as a person uses
// them: nothing is cut off or drawn over another, where the pane stands and
// scrolled through, and again once they are used back.
TEST_F(WindowAppearanceTest, NothingOverlapsAfterAControlOpensOrGrows) {
  struct Row {
    const char* name;
    const char* pane;
    const char* control;
    bool popsUp = false;  // opens a list over the window, as a window of its own
  };
  const Row rows[] = {
      {"the apps' Add opens its menu", "triggers", "Add app", true},
      {"automatic keep-awake turns on", "triggers", "Enable Automatic Keep-Awake"},
      {"and off", "triggers", "Enable Automatic Keep-Awake"},
      {"the battery floor shows its level", "general", "Stop Keeping Awake on Low Battery"},
      {"and hides it", "general", "Stop Keeping Awake on Low Battery"},
      {"a combo box opens its list", "general", "Battery Floor", true},
      {"Advanced opens", "triggers", "Advanced"},
      {"a threshold shows its spin box", "triggers", "CPU Usage"},
      {"and hides it", "triggers", "CPU Usage"},
      {"Advanced closes", "triggers", "Advanced"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(window->selectPaneWithIdentifier(row.pane));
    platform.runUntilIdle();
    WindowRendering::flush();
    ensureShown(row.control);
    QAccessibleInterface* control = testing::accessibleControl(dialog(), row.control);
    ASSERT_TRUE(control) << row.control << " is not found by its name";
    // Near the top, what it opens in sight; clicked, and looked at as the
    // next rendering shows it.
    auto* widget = qobject_cast<QWidget*>(control->object());
    ASSERT_TRUE(widget);
    if (auto* scroll = dynamic_cast<platform::ScrollView*>(window->selectedPaneView().get())) {
      scroll->scrollToVerticalOffset(scroll->verticalOffset() + widget->y() - 120);
      window->layoutIfNeeded();
      WindowRendering::flush();
    }
    // Pressed, then let go (a combo box's list opens at the press).
    QTest::mousePress(widget, Qt::LeftButton);
    QTest::mouseRelease(widget, Qt::LeftButton);
    WindowRendering::flush();
    std::vector<std::string> faults = testing::layoutFaults(dialog());
    QWidget* list = QApplication::activePopupWidget();
    EXPECT_EQ(list != nullptr, row.popsUp);
    if (list) list->close();
    throughPane(row.pane, [&](QWidget* shown) {
      for (auto& fault : testing::layoutFaults(shown)) faults.push_back(fault);
    });
    std::ranges::sort(faults);
    faults.erase(std::ranges::unique(faults).begin(), faults.end());
    EXPECT_TRUE(faults.empty()) << joined(faults);
  }
}

// The desktop's font set larger, as a platform theme sets it, before any
// window opens.
class LargerDesktopFont {
 public:
  static constexpr double kPoints = 15;
  struct Role {
    const char* name;
    platform::Font font;
    double usualPoints = 0;  // at the desktop's font before
  };
  LargerDesktopFont() {
    testing::useOffscreenScreen();
    WindowRendering::useFactory(&platform::makeQtWindowRenderer);
    WindowRendering::prepare();
    before_ = QApplication::font();
    for (Role& role : roles) role.usualPoints = qtFont(role.font).pointSizeF();
    QFont larger = before_;
    larger.setPointSizeF(kPoints);
    QApplication::setFont(larger);
  }
  ~LargerDesktopFont() { QApplication::setFont(before_); }

 protected:
  Role roles[6] = {{"body", platform::Font::body()},       {"callout", platform::Font::callout()},
                   {"caption", platform::Font::caption()}, {"headline", platform::Font::headline()},
                   {"title", platform::Font::title()},     {"menu", platform::Font::menu()}};

 private:
  QFont before_;
};

class LargerFontLayoutTest : public LargerDesktopFont, public WindowAppearanceTest {};

// Every pane, sheet, alert and About at the larger font: each text is set
// in one of the roles at the desktop's size, and none of it is cut off.
TEST_F(LargerFontLayoutTest, EveryWindowShowsAllItsTextAtALargerDesktopFont) {
  std::vector<double> roleSizes;
  for (const Role& role : roles) {
    SCOPED_TRACE(role.name);
    roleSizes.push_back(QFontInfo(qtFont(role.font)).pointSizeF());  // as the face matches it
    EXPECT_GT(roleSizes.back(), role.usualPoints);
  }
  auto looked = [&](QWidget* shown) {
    auto faults = testing::layoutFaults(shown);
    for (const QWidget* widget : testing::shownChildren(shown)) {
      const double points = QFontInfo(widget->font()).pointSizeF();
      if (!testing::textOf(widget).empty() && std::ranges::none_of(roleSizes, [&](double size) {
            return std::abs(points - size) < 0.1;
          }))
        faults.push_back(testing::describe(widget) + " is in no role at the desktop's font");
    }
    // The shortcut recorder draws its text, which no widget measures: its
    // ink stays clear of the box's sides.
    QAccessibleInterface* recorder = testing::accessibleControl(shown, "Keep Awake Shortcut");
    if (auto* drawn = recorder ? qobject_cast<QWidget*>(recorder->object()) : nullptr) {
      const QImage shot = drawn->grab().toImage();
      const int ground = qGray(shot.pixel(shot.width() / 2, 3));
      auto ink = [&](int x, int y) { return std::abs(qGray(shot.pixel(x, y)) - ground) > 60; };
      for (int y = 4, right = shot.width() - 4; y < shot.height() - 4; ++y) {
        if (ink(3, y) || ink(4, y) || ink(right - 1, y) || ink(right, y)) {
          faults.push_back(testing::describe(drawn) + " cuts its text at the side");
          break;
        }
      }
    }
    return faults;
  };
  const auto rows = everyWindow();
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> faults;
    const std::string shot = std::string("larger_font_") + row.name;
    if (!row.open) {
      throughPane(row.pane, [&](QWidget* shown) {
        std::ranges::copy(looked(shown), std::back_inserter(faults));
      });
      testing::saveScreenshot(dialog(), shot);  // scrolled to its end
    } else {
      ASSERT_TRUE(window->selectPaneWithIdentifier(row.pane));
      platform.runUntilIdle();
      const auto opened = row.open();
      ASSERT_TRUE(opened);
      WindowRendering::flush();
      QWidget* shown = screen.dialogOf(opened.get());
      ASSERT_TRUE(shown);
      testing::saveScreenshot(shown, shot);
      faults = looked(shown);
      if (row.block)
        std::ranges::copy(testing::textBlockFaults(shown, row.block), std::back_inserter(faults));
      press(shown, Qt::Key_Escape);
      EXPECT_FALSE(opened->isVisible());
    }
    std::ranges::sort(faults);
    faults.erase(std::ranges::unique(faults).begin(), faults.end());
    EXPECT_TRUE(faults.empty()) << joined(faults);
  }
}

class WindowKeyboardTest : public WindowLayoutTest {};

// The controls of the shown pane and the tabs in the order a person reads
// them, found from where they stand: lines from the top (the tabs first),
// each from the left.
std::vector<const View*> controlsInReadingOrder(const platform::Window& window) {
  struct Placed {
    const View* view;
    double top, bottom, left;
  };
  std::vector<Placed> placed;
  std::function<void(const View&, int)> collect = [&](const View& view, int part) {
    if (view.isHidden()) return;
    if (dynamic_cast<const platform::Control*>(&view) ||
        view.accessibilityRole() == platform::AccessibilityRole::Button) {
      if (view.acceptsFirstResponder()) {
        // In the coordinates of the window, or of the whole form however scrolled.
        const View* form = &view;
        while (form->superview() && !dynamic_cast<const platform::ScrollView*>(form->superview()))
          form = form->superview();
        const auto a = view.convertPointToView({0, 0}, form);
        const auto b = view.convertPointToView({view.frame().width(), view.frame().height()}, form);
        placed.push_back({&view, part * 1e6 + std::min(a.y, b.y), part * 1e6 + std::max(a.y, b.y),
                          std::min(a.x, b.x)});
      }
    }
    for (const auto& child : view.subviews()) collect(*child, part);
  };
  const auto& parts = window.contentView()->subviews();  // the tab bar, then the panes
  for (std::size_t i = 0; i < parts.size(); ++i) collect(*parts[i], static_cast<int>(i));
  std::ranges::sort(placed, {}, &Placed::top);
  std::vector<const View*> order;
  for (std::size_t i = 0; i < placed.size();) {
    std::size_t end = i + 1;  // a line: what starts above the first one's bottom
    while (end < placed.size() && placed[end].top < placed[i].bottom) ++end;
    std::sort(placed.begin() + i, placed.begin() + end,
              [](const Placed& a, const Placed& b) { return a.left < b.left; });
    for (; i < end; ++i) order.push_back(placed[i].view);
  }
  return order;
}

TEST_F(WindowKeyboardTest, TabReachesEveryControlOfEachPaneInReadingOrder) {
  auto name = [](const View* view) { return view ? view->accessibilityLabel().value_or("?") : ""; };
  for (const char* pane : {"general", "durations", "triggers"}) {
    SCOPED_TRACE(pane);
    ASSERT_TRUE(window->selectPaneWithIdentifier(pane));
    window->layoutIfNeeded();
    window->makeFirstResponder(nullptr);
    WindowRendering::flush();  // the keys go where the screen shows the focus
    const auto expected = controlsInReadingOrder(*window);
    ASSERT_GE(expected.size(), 5u);
    std::vector<std::string> wanted;
    std::vector<std::string> reached;
    for (const View* view : expected) {
      wanted.push_back(name(view));
      press(dialog(), Qt::Key_Tab);
      reached.push_back(name(focused()));
      // Scrolled into sight, whole, and the pane's scroll bar says how far.
      QWidget* widget = screen.widgetOf(window.get(), focused());
      EXPECT_TRUE(widget && widget->mask().isEmpty()) << name(focused()) << " is out of sight";
      if (auto* scroll = dynamic_cast<platform::ScrollView*>(window->selectedPaneView().get())) {
        auto* bar = qobject_cast<QScrollBar*>(screen.widgetOf(window.get(), scroll));
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->value(), static_cast<int>(std::lround(scroll->verticalOffset())));
      }
    }
    EXPECT_EQ(reached, wanted);
    if (auto* scroll = dynamic_cast<platform::ScrollView*>(window->selectedPaneView().get())) {
      // Moved by the person, the scroll bar scrolls the pane.
      ASSERT_GT(scroll->verticalOffset(), 0);
      qobject_cast<QScrollBar*>(screen.widgetOf(window.get(), scroll))
          ->triggerAction(QAbstractSlider::SliderToMinimum);
      EXPECT_EQ(scroll->verticalOffset(), 0);
    }
    press(dialog(), Qt::Key_Tab);  // round the window, and back
    EXPECT_EQ(focused(), expected.front());
    press(dialog(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), expected.back());
  }
}

TEST_F(WindowKeyboardTest, ControlTabAndControlPageKeysTurnThePanes) {
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::size_t pane;
  } rows[] = {
      {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, 1},
      {"Ctrl+Page Down", Qt::Key_PageDown, Qt::ControlModifier, 2},
      {"Ctrl+Tab round the panes", Qt::Key_Tab, Qt::ControlModifier, 0},
      {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
      {"Ctrl+Page Up", Qt::Key_PageUp, Qt::ControlModifier, 1},
  };
  ASSERT_TRUE(window->selectPaneWithIdentifier("general"));
  WindowRendering::flush();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    press(dialog(), row.key, row.modifiers);
    EXPECT_EQ(window->selection().selectedIndex(), row.pane);
  }
}

// Add Duration's fields as the desktop's: Ctrl+A selects all, and the error
// line goes at the first edit.
TEST_F(WindowKeyboardTest, AddDurationsFieldsSelectAllAndAnEditTakesTheErrorAway) {
  auto& pane = window->durationsPane();
  ASSERT_TRUE(window->selectPaneWithIdentifier("durations"));
  pane.addButton()->performClick();
  auto* sheet = pane.addSheet();
  sheet->hoursField()->setStringValue("1000");
  sheet->addButton()->performClick();  // clamped to 999, with the error line
  WindowRendering::flush();
  QWidget* shown = screen.dialogOf(sheet->window().get());
  ASSERT_TRUE(shown);
  ASSERT_FALSE(sheet->warningLabel()->isHidden());
  // The sheet opened with the keys in its hours.
  const struct {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::string text;
    std::string selected;
    bool errorShown;
  } rows[] = {
      {"Ctrl+A selects the whole field", Qt::Key_A, Qt::ControlModifier, "999", "999", true},
      {"typing replaces it and the error goes", Qt::Key_5, {}, "5", "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    press(shown, row.key, row.modifiers);
    auto* box = screen.widgetOf(sheet->window().get(), sheet->hoursField().get());
    auto* field = box ? box->findChild<QLineEdit*>() : nullptr;
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text().toStdString(), row.text);
    EXPECT_EQ(field->selectedText().toStdString(), row.selected);
    EXPECT_EQ(!sheet->warningLabel()->isHidden(), row.errorShown);
    EXPECT_TRUE(testing::layoutFaults(shown).empty()) << joined(testing::layoutFaults(shown));
  }
  press(shown, Qt::Key_Escape);
}

TEST_F(WindowKeyboardTest, ArrowKeysMoveTheDurationsSelection) {
  ASSERT_TRUE(window->selectPaneWithIdentifier("durations"));
  WindowRendering::flush();
  auto& pane = window->durationsPane();
  auto* table = qobject_cast<QTableWidget*>(screen.widgetOf(window.get(), pane.table().get()));
  ASSERT_TRUE(table);
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                    table->visualItemRect(table->item(2, 0)).center());
  ASSERT_EQ(focused(), pane.table().get());
  const int last = table->rowCount() - 1;
  const struct {
    Qt::Key key;
    int presses;
    int selected;
  } rows[] = {
      {Qt::Key_Down, 1, 3}, {Qt::Key_Up, 1, 2}, {Qt::Key_Up, 5, 0}, {Qt::Key_Down, 20, last}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.selected);
    for (int i = 0; i < row.presses; ++i) press(dialog(), row.key);
    EXPECT_EQ(pane.selectedRow(), static_cast<std::size_t>(row.selected));
    EXPECT_EQ(table->currentRow(), row.selected);
    EXPECT_TRUE(table->item(row.selected, 0)->isSelected());
  }
  EXPECT_TRUE(pane.removeButton()->isEnabled());  // the buttons act on the selection
}

// What a screen reader says for each control: its label's text. Controls
// whose own text is a symbol, or that stand beside their label, carry the
// label's name.
TEST_F(WindowKeyboardTest, EveryControlIsNamedByItsLabel) {
  const std::map<std::string, std::string> namedApart{
      {"\u2212", "Remove Duration"},
      {"+", "Add Duration"},
      {"Reset\u2026", "Reset Durations"},
      {"\u25B8 Advanced", "Advanced"},
  };
  const std::map<const char*, std::vector<std::string>> besideTheirLabels{
      {"general", {"Battery Floor", "On Battery, Stop After", "Keep Awake Shortcut"}},
      {"durations", {"Durations"}},
  };
  for (const char* pane : {"general", "durations", "triggers"}) {
    SCOPED_TRACE(pane);
    std::vector<std::string> names;
    throughPane(pane, [&](QWidget* shown) {
      for (QObject* child : shown->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || !widget->isVisible() || !widget->mask().isEmpty() ||
            qobject_cast<QLabel*>(widget))
          continue;
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        const auto role = node->role();
        if (role != QAccessible::Button && role != QAccessible::CheckBox &&
            role != QAccessible::Table && role != QAccessible::SpinBox &&
            role != QAccessible::ComboBox &&
            widget->metaObject()->className() != QString("QWidget"))
          continue;
        const std::string name = node->text(QAccessible::Name).toStdString();
        const std::string text = testing::textOf(widget);
        const auto apart = namedApart.find(text);
        // The visible words, without the glyphs after them, begin the name ("Install Claude
        // Code hooks…" for "Install…", "Add app" for "Add +").
        std::string words = text;
        while (!words.empty() && !std::isalnum(static_cast<unsigned char>(words.back())))
          words.pop_back();
        if (apart != namedApart.end()) {
          EXPECT_EQ(name, apart->second) << testing::describe(widget);
        } else {
          EXPECT_TRUE(name.starts_with(words)) << testing::describe(widget) << " is named " << name;
        }
        EXPECT_FALSE(name.empty()) << testing::describe(widget) << " has no name";
        names.push_back(name);
      }
    });
    for (const auto& [where, named] : besideTheirLabels) {
      if (std::string(where) != pane) continue;
      for (const auto& name : named)
        EXPECT_NE(std::ranges::find(names, name), names.end()) << "no control named " << name;
    }
  }
}

// What assistive technology reads beside the names: section titles are
// headings, captions describe their controls, an agent's row is one element
// with the tool's name and its status, and only the control with the
// keyboard focus says it has it.
TEST_F(WindowKeyboardTest, HeadingsCaptionsRowsAndTheFocusReadAsTheyShow) {
  struct Row {
    const char* name;
    const char* pane;
    QAccessible::Role role;
    std::string accessibleName;
    QAccessible::Text kind;  // what else it reads
    std::string begins;
  };
  const Row rows[] = {
      {"a section title", "general", QAccessible::Heading, "Startup", QAccessible::Name, "Startup"},
      {"a caption under a check box", "general", QAccessible::CheckBox, "Open at Login",
       QAccessible::Description, "Automatically opens Vigilix when you start your computer."},
      {"a footer under the last control", "triggers", QAccessible::CheckBox,
       "Enable Automatic Keep-Awake", QAccessible::Description, "Vigilix keeps your computer"},
      {"an agent's row", "triggers", QAccessible::Grouping, "Claude Code", QAccessible::Value,
       "Not found"},
      {"the agents' title", "triggers", QAccessible::Heading, "AI Agents", QAccessible::Name,
       "AI Agents"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string read;
    bool found = false;
    throughPane(row.pane, [&](QWidget* shown) {
      // Read where the pane shows the control with its words (a caption
      // may be scrolled out of sight while its control shows).
      for (QObject* child : shown->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (read.starts_with(row.begins) || !widget || !widget->isVisible()) continue;
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
        if (node->role() != row.role ||
            node->text(QAccessible::Name).toStdString() != row.accessibleName)
          continue;
        found = true;
        read = node->text(row.kind).toStdString();
      }
    });
    ASSERT_TRUE(found) << "nothing is read as " << row.accessibleName;
    EXPECT_TRUE(read.starts_with(row.begins)) << row.accessibleName << " reads " << read;
  }

  // Tab through the durations: what says it has the focus is what has it.
  ASSERT_TRUE(window->selectPaneWithIdentifier("durations"));
  WindowRendering::flush();
  for (int step = 0; step < 6; ++step) {
    press(dialog(), Qt::Key_Tab);
    QWidget* focus = dialog()->focusWidget();
    ASSERT_TRUE(focus);
    std::vector<std::string> focused;
    auto visit = [&](auto&& self, QAccessibleInterface* node) -> void {
      if (!node) return;
      if (node->state().focused && node->object() != focus)
        focused.push_back(node->text(QAccessible::Name).toStdString() + " (role " +
                          std::to_string(node->role()) + ")");
      for (int i = 0; i < node->childCount(); ++i) self(self, node->child(i));
    };
    visit(visit, QAccessible::queryAccessibleInterface(dialog()));
    EXPECT_TRUE(focused.empty()) << testing::describe(focus) << " has the focus, but "
                                 << joined(focused) << "says it has";
  }
}

}  // namespace
}  // namespace vigilix
