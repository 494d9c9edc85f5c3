#include "settings/settings_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QTableWidget>
#include <QTest>
#include <QVariantAnimation>
#include <functional>

#include "core/dzl_keys.h"
#include "menubar/activation_durations_controller.h"
#include "menubar/global_shortcut_center.h"
#include "platform/ui/alert.h"
#include "platform/ui/window_rendering.h"
#include "testing/fake_hot_keys.h"
#include "testing/fake_login_item.h"
#include "testing/pinned_locale.h"
#include "testing/qt/test_screen.h"
#include "testing/test_platform.h"

namespace vigilix {
namespace {

using platform::WindowRendering;
using ::testing::StartsWith;

// The settings window shown by the Qt renderer and used through its widgets.
class SettingsWindowTest : public ::testing::Test {
 public:
  SettingsWindowTest() {
    // The welcome has its own test; the others start past it.
    defaults.set(kDZLDidShowWelcomeKey, true);
    window = DZLSettingsWindow::make(
        {defaults,
         durations,
         loginItem,
         *shortcuts,
         "sudo ln -sf '/opt/vigilix/vigilix' /usr/local/bin/vigilix",
         {.showHealth = [this] { ++healthShown; },
          .copyText = [](const std::string& t) { WindowRendering::copyText(t); }},
         [this] { ++quits; }});
    window->makeKeyAndOrderFront();
  }
  ~SettingsWindowTest() override { window->close(); }

  platform::RenderedWindowWidget* dialog() { return screen.dialogOf(window.get()); }
  QWidget* widgetOf(const std::shared_ptr<platform::View>& view,
                    const platform::Window* in = nullptr) {
    return screen.widgetOf(in ? in : window.get(), view.get());
  }
  // Scrolls the General pane until `view` is on screen; its widget.
  QWidget* reveal(const std::shared_ptr<platform::View>& view) {
    auto& general = window->generalPane();
    double top = view->convertPointToView({0, 0}, general.view()->documentView().get()).y;
    general.view()->scrollToVerticalOffset(top - 40);
    general.view()->layoutSubtreeIfNeeded();
    WindowRendering::flush();
    return widgetOf(view);
  }
  void click(const std::shared_ptr<platform::View>& view, const platform::Window* in = nullptr) {
    QWidget* widget = widgetOf(view, in);
    ASSERT_TRUE(widget) << "not on screen";
    // A page's tab is where the tab bar shows it.
    auto* tabs = qobject_cast<QTabBar*>(widget);
    auto* tab = dynamic_cast<platform::Button*>(view.get());
    for (int i = 0; tabs && tab && i < tabs->count(); ++i) {
      if (tabs->tabText(i) == platform::qtString(tab->title()))
        return QTest::mouseClick(widget, Qt::LeftButton, {}, tabs->tabRect(i).center());
    }
    QTest::mouseClick(widget, Qt::LeftButton);
  }

  testing::QtScreen screen;
  testing::TestPlatform platform;
  testing::PinnedLocale pin{"en_GB", "Europe/London"};
  platform::UserDefaults& defaults = platform::UserDefaults::standard();
  DZLActivationDurationsController durations{defaults};
  testing::FakeLoginItem loginItem;
  testing::FakeHotKeys hotKeys;
  std::shared_ptr<VGXGlobalShortcutCenter> shortcuts =
      VGXGlobalShortcutCenter::create(defaults, hotKeys);
  std::shared_ptr<DZLSettingsWindow> window;
  int healthShown = 0;
  int quits = 0;
};

TEST_F(SettingsWindowTest, TheTabsShowEachPaneAndTheChoiceIsRemembered) {
  ASSERT_TRUE(dialog());
  EXPECT_EQ(dialog()->windowTitle(), "General \u2014 Vigilix");
  EXPECT_EQ(defaults.stringValue(kVGXLastSettingsPaneKey), std::nullopt);
  testing::saveScreenshot(dialog(), "settings_general");
  struct Row {
    const char* name;
    std::size_t tab;
    const char* title;
  };
  const Row rows[] = {{"durations", 1, "Durations \u2014 Vigilix"},
                      {"triggers", 2, "Triggers \u2014 Vigilix"},
                      {"general", 0, "General \u2014 Vigilix"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    double top = window->frame().maxY();
    click(window->tabs()[row.tab]);
    EXPECT_EQ(dialog()->windowTitle(), row.title);
    EXPECT_EQ(defaults.stringValue(kVGXLastSettingsPaneKey), row.name);
    EXPECT_FALSE(window->selectedPaneView()->isHidden());
    EXPECT_EQ(window->frame().maxY(), top);  // the top edge stays
    EXPECT_GE(window->contentRect().height(), 160);
    EXPECT_LE(window->contentRect().height(), 860);
    testing::saveScreenshot(dialog(), std::string("settings_") + row.name);
  }
  platform::NotificationCenter::defaultCenter().post(kVGXSelectSettingsPaneNotification, nullptr,
                                                     {{"index", 1}});
  WindowRendering::flush();
  EXPECT_EQ(dialog()->windowTitle(), "Durations \u2014 Vigilix");
}

TEST_F(SettingsWindowTest, PaneSwitchesAnimateUnlessTheDesktopReducesMotion) {
  struct Row {
    const char* name;
    bool reduceMotion;
    bool animated;
  };
  const Row rows[] = {
      {"motion allowed: the resize animates", false, true},
      {"Reduce Motion on: the window takes its size at once", true, false},
      {"and stays so once it is off again", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    platform.reduceMotion.setOn(row.reduceMotion);
    click(window->tabs()[window->selection().selectedIndex() == 1 ? 0 : 1]);
    WindowRendering::flush();
    auto* animation = dialog()->findChild<QVariantAnimation*>();
    bool running = animation && animation->state() == QAbstractAnimation::Running;
    EXPECT_EQ(running, row.animated);
    QSize wanted(static_cast<int>(window->contentRect().width()),
                 static_cast<int>(window->contentRect().height()));
    if (running) {
      EXPECT_EQ(animation->endValue().toSize(), wanted);
      animation->setCurrentTime(animation->duration());
    }
    EXPECT_EQ(dialog()->size(), wanted);
  }
}

// What a control's own words do not say (every control's name begins with its
// words, and each kind's role is its widget's): a pop-up named apart from the
// item it shows, a spin box's number, and the tabs.
TEST_F(SettingsWindowTest, ControlsHaveTheirAccessibleNamesAndRoles) {
  auto& general = window->generalPane();
  defaults.set(kDZLBatteryCapacityThresholdEnabledKey, true);
  general.refresh();
  auto* level = QAccessible::queryAccessibleInterface(reveal(general.batteryLevel()));
  ASSERT_TRUE(level);
  EXPECT_EQ(level->role(), QAccessible::ComboBox);
  EXPECT_EQ(level->text(QAccessible::Name).toStdString(), "Battery level");
  EXPECT_EQ(level->text(QAccessible::Value).toStdString(), "20% battery");
  // The panes turn with a page tab list, the shown pane's tab selected.
  click(window->tabs()[1]);
  QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(widgetOf(window->tabs()[1]));
  ASSERT_TRUE(tabs);
  EXPECT_EQ(tabs->role(), QAccessible::PageTabList);
  ASSERT_GE(tabs->childCount(), 3);  // and the bar's scroll buttons
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(tabs->child(i)->role(), QAccessible::PageTab);
    EXPECT_EQ(tabs->child(i)->text(QAccessible::Name).toStdString(), window->tabs()[i]->title());
    EXPECT_EQ(tabs->child(i)->state().selected, i == 1);
  }
  auto& durationsPane = window->durationsPane();
  durationsPane.addButton()->performClick();
  auto* sheet = durationsPane.addSheet();
  ASSERT_TRUE(sheet);
  WindowRendering::flush();
  auto* hours =
      QAccessible::queryAccessibleInterface(widgetOf(sheet->hoursField(), sheet->window().get()));
  ASSERT_TRUE(hours);
  EXPECT_EQ(hours->role(), QAccessible::SpinBox);
  EXPECT_EQ(hours->text(QAccessible::Name).toStdString(), "Hours");
  EXPECT_EQ(hours->text(QAccessible::Value).toStdString(), "1");
  sheet->cancelButton()->performClick();
}

TEST_F(SettingsWindowTest, EachToggleWritesItsKeyAndAForcedKeyDisablesItWithTheManagedFooter) {
  auto& general = window->generalPane();
  for (const auto& toggle : generalPaneToggles()) {
    SCOPED_TRACE(toggle.key);
    auto box = general.toggleFor(toggle.key);
    reveal(box);
    click(box);
    EXPECT_EQ(defaults.userValue(toggle.key), platform::PropertyValue(!toggle.fallback));
    click(box);
    // Off is stored as false, never removed.
    EXPECT_EQ(defaults.userValue(toggle.key), platform::PropertyValue(toggle.fallback));

    platform.defaults.standard().setForced(toggle.key, true);
    general.refresh();
    WindowRendering::flush();
    EXPECT_FALSE(widgetOf(box)->isEnabled());
    EXPECT_THAT(general.footerFor(toggle.key),
                ::testing::Optional(StartsWith("Managed by your organization.")));
    platform.defaults.standard().removeForced(toggle.key);
    general.refresh();
  }
}

TEST_F(SettingsWindowTest, TheDurationsPaneAddsThroughItsSheetAndResetsThroughItsAlert) {
  click(window->tabs()[1]);
  auto& pane = window->durationsPane();
  std::size_t before = durations.activationDurations().size();
  click(pane.addButton());
  ASSERT_TRUE(pane.addSheet());
  auto* sheetWindow = pane.addSheet()->window().get();
  ASSERT_TRUE(screen.dialogOf(sheetWindow));
  EXPECT_EQ(screen.dialogOf(sheetWindow)->windowModality(), Qt::WindowModal);
  pane.addSheet()->hoursField()->setStringValue("1000");
  pane.addSheet()->minutesField()->setStringValue("10");
  click(pane.addSheet()->addButton(), sheetWindow);
  EXPECT_EQ(pane.addSheet()->hoursField()->stringValue(), "999");
  EXPECT_EQ(pane.addSheet()->warningLabel()->stringValue(), DZLAddDurationForm::kInvalidMessage);
  testing::saveScreenshot(screen.dialogOf(sheetWindow), "settings_add_duration_sheet");
  click(pane.addSheet()->addButton(), sheetWindow);
  EXPECT_EQ(window->attachedSheet(), nullptr);
  EXPECT_EQ(durations.activationDurations().size(), before + 1);

  // The new duration becomes the default through the pane: its row clicked in the table.
  const int last = static_cast<int>(durations.activationDurations().size()) - 1;
  auto* table = qobject_cast<QTableWidget*>(widgetOf(pane.table()));
  ASSERT_TRUE(table);
  table->scrollToItem(table->item(last, 0));
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                    table->visualItemRect(table->item(last, 0)).center());
  EXPECT_EQ(pane.selectedRow(), static_cast<std::size_t>(last));
  click(pane.setDefaultButton());
  EXPECT_EQ(defaults.integerValue(kDZLTimeIntervalKey), 999 * 3600 + 600);

  struct Row {
    const char* name;
    std::size_t button;
    std::size_t entries;
  };
  const Row rows[] = {{"Cancel keeps the list", 1, before + 1},
                      {"Reset Durations resets it", 0, before}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    click(pane.resetButton());
    auto alertWindow = pane.resetAlertWindow();
    ASSERT_TRUE(alertWindow);
    testing::saveScreenshot(screen.dialogOf(alertWindow.get()), "settings_reset_alert");
    auto* alert = dynamic_cast<platform::AlertContentView*>(alertWindow->contentView().get());
    ASSERT_TRUE(alert);
    click(alert->alert()->buttons()[row.button], alertWindow.get());
    EXPECT_EQ(durations.activationDurations().size(), row.entries);
  }
}

TEST_F(SettingsWindowTest, ButtonsAndKeysReachTheirActions) {
  reveal(window->generalPane().copyButton());
  click(window->generalPane().copyButton());
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
            "sudo ln -sf '/opt/vigilix/vigilix' /usr/local/bin/vigilix");
  reveal(window->generalPane().healthButton());
  click(window->generalPane().healthButton());
  EXPECT_EQ(healthShown, 1);
  QTest::keyClick(dialog(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(quits, 1);
  QTest::keyClick(dialog(), Qt::Key_W, Qt::ControlModifier);
  EXPECT_FALSE(window->isVisible());
}

// The desktop's font changed while a window is open: the settings window, a
// sheet over it and an alert are measured again, each takes its new height and
// its check boxes' and buttons' titles show whole.
TEST_F(SettingsWindowTest, AFontChangedWhileOpenLaysItsWindowsOutAgain) {
  platform.reduceMotion.setOn(true);  // each size at once
  click(window->tabs()[1]);
  auto& pane = window->durationsPane();
  const QFont start = QApplication::font();
  struct Shown {
    const char* name;
    std::function<QWidget*()> open;
    std::function<void()> close;
  };
  const Shown shown[] = {
      {"the settings window", [&] { return dialog(); }, [] {}},
      {"the Add Duration sheet",
       [&]() -> QWidget* {
         click(pane.addButton());
         return pane.addSheet() ? screen.dialogOf(pane.addSheet()->window().get()) : nullptr;
       },
       [&] { pane.addSheet()->cancelButton()->performClick(); }},
      {"the reset alert",
       [&]() -> QWidget* {
         click(pane.resetButton());
         return pane.resetAlertWindow() ? screen.dialogOf(pane.resetAlertWindow().get()) : nullptr;
       },
       [&] {
         auto alert = pane.resetAlertWindow();
         dynamic_cast<platform::AlertContentView&>(*alert->contentView())
             .alert()
             ->buttons()[1]
             ->performClick();
       }},
  };
  struct Row {
    const char* name;
    double scale;
    int taller;  // the sign of the height's change
  };
  const Row rows[] = {{"a larger font", 1.6, 1}, {"a smaller one than at the start", 0.7, -1}};
  for (const Shown& open : shown) {
    SCOPED_TRACE(open.name);
    QWidget* shownWidget = open.open();
    ASSERT_TRUE(shownWidget);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      const int before = shownWidget->height();
      QFont font = start;
      font.setPointSizeF(start.pointSizeF() * row.scale);
      QApplication::setFont(font);
      EXPECT_TRUE(QTest::qWaitFor([&] {
        return (shownWidget->height() - before) * row.taller > 0;
      })) << before
          << " stays " << shownWidget->height();
      for (auto* button : shownWidget->findChildren<QAbstractButton*>()) {
        if (!button->isVisible() || button->text().isEmpty()) continue;
        const QString text = QString(button->text()).remove(QLatin1Char('&'));
        const QSize whole = qobject_cast<QCheckBox*>(button)
                                ? QCheckBox(text).sizeHint()
                                : QFontMetrics(button->font()).size(0, text);
        EXPECT_GE(button->width(), whole.width()) << text.toStdString();
        EXPECT_GE(button->height(), whole.height()) << text.toStdString();
      }
    }
    QApplication::setFont(start);
    open.close();
    WindowRendering::flush();
  }
}

}  // namespace
}  // namespace vigilix
