#include <gtest/gtest.h>

#include <QCheckBox>
#include <QTest>

#include "closedlid/closed_lid_settings_section.h"
#include "menubar/activation_durations_controller.h"
#include "menubar/global_shortcut_center.h"
#include "platform/ui/window_rendering.h"
#include "settings/settings_sections.h"
#include "settings/settings_window.h"
#include "sleepguard/common/guard_names.h"
#include "testing/closedlid/closed_lid_test_world.h"
#include "testing/fake_hot_keys.h"
#include "testing/fake_login_item.h"
#include "testing/pinned_locale.h"
#include "testing/qt/test_screen.h"
#include "testing/test_platform.h"

namespace vigilix {
namespace {

using enum VGXLidAvailabilityKind;

// The General pane with the closed-lid section its factory makes, over a
// controller whose machine each row changes.
class ClosedLidSectionWindowTest : public ClosedLidTest {
 public:
  ClosedLidSectionWindowTest() {
    closedLid = [this]() -> std::shared_ptr<platform::View> {
      section = VGXClosedLidSettingsSection::make(
          controller, defaults,
          {.askForApprovalAgain = [this] { ++askedAgain; }, .confirmRemoval = {}});
      return section;
    };
  }

  // The settings window with the section in its General pane, shown.
  std::shared_ptr<DZLSettingsWindow> openSettings() {
    auto window = DZLSettingsWindow::make({platform::UserDefaults::standard(),
                                           durations,
                                           loginItem,
                                           *shortcuts,
                                           std::nullopt,
                                           {},
                                           [] {},
                                           nullptr,
                                           closedLid});
    window->makeKeyAndOrderFront();
    return window;
  }

  testing::QtScreen screen;
  testing::TestPlatform platform;
  testing::PinnedLocale pin{"en_GB", "Europe/London"};
  DZLActivationDurationsController durations{platform::UserDefaults::standard()};
  testing::FakeLoginItem loginItem;
  testing::FakeHotKeys hotKeys;
  std::shared_ptr<VGXGlobalShortcutCenter> shortcuts =
      VGXGlobalShortcutCenter::create(platform::UserDefaults::standard(), hotKeys);
  VGXSettingsSectionFactory closedLid;
  std::shared_ptr<VGXClosedLidSettingsSection> section;
  int askedAgain = 0;
};

// Each availability, what the section says of it and the way forward it
// offers: the switch that installs and registers the helper where that can
// be done, the password asked again, or only the reason where it cannot.
TEST_F(ClosedLidSectionWindowTest, EachAvailabilityShowsItsControlsInTheGeneralPane) {
  struct Shown {
    bool section, lidSwitch, switchOn, reason, askAgain, tryAgain, pickers, remove;
    bool operator==(const Shown&) const = default;
  };
  struct Row {
    const char* name;
    void (*change)(World&, FakeHelperLink&, testing::TestUserDefaults&);
    VGXLidAvailabilityKind availability;
    Shown shown;
    std::string says = "";      // the reason line
    bool switchUsable = false;  // turning it on leads somewhere
  };
  const std::string services = VGXGuardNames::installPrefix() + "/libexec/vigilix";
  const Row rows[] = {
      {"ready",
       [](auto&, auto&, auto&) {},
       ready,
       {true, true, true, false, false, false, true, true},
       "",
       true},
      {"hidden",
       [](auto& w, auto& h, auto&) {
         w.featureEnabled = false;
         h.state = VGXLidRegistration::notFound;
       },
       hidden,
       {false, false, false, false, false, false, false, false}},
      {"remove_only",
       [](auto& w, auto&, auto&) { w.featureEnabled = false; },
       removeOnly,
       {true, false, false, false, false, false, false, true}},
      {"unsupported",
       [](auto& w, auto&, auto&) { w.missingServices = {"vigilix-installer"}; },
       unsupportedMac,
       {true, true, false, true, false, false, true, true},
       "Needs vigilix-installer in " + services},
      {"unknown_lid",
       [](auto& w, auto&, auto&) { w.lid = {}; },
       unknownLid,
       {true, true, false, true, false, false, true, true},
       "Couldn't check this computer's lid"},
      {"policy_disabled",
       [](auto& w, auto&, auto&) { w.policyDisabled = true; },
       policyDisabled,
       {true, true, false, true, false, false, true, true},
       "Managed by your organization."},
      {"elsewhere",
       [](auto& w, auto& h, auto&) {
         w.installedInPlace = false;
         h.state = VGXLidRegistration::notFound;
       },
       moveToApplications,
       {true, true, false, true, false, false, true, false},
       "Move Vigilix to " + VGXGuardNames::appPath() + " first"},
      {"needs_helper",
       [](auto&, auto& h, auto&) { h.state = VGXLidRegistration::notFound; },
       needsHelper,
       {true, true, false, true, false, false, true, false},
       "Needs a helper to be installed",
       true},
      {"needs_approval",
       [](auto&, auto& h, auto&) { h.state = VGXLidRegistration::requiresApproval; },
       needsApproval,
       {true, true, false, true, true, false, true, true},
       "Allow Vigilix when the administrator password is asked for",
       true},
      {"turned_off",
       [](auto&, auto& h, auto& d) {
         h.state = VGXLidRegistration::notRegistered;
         d.set(Keys::everRegistered, true);
         d.set(Keys::enabled, false);
       },
       turnedOffInSettings,
       {true, true, false, true, true, false, true, false},
       "Turned off by an administrator",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    world = World{};
    helper.state = VGXLidRegistration::enabled;
    defaults.set(Keys::enabled, true);
    defaults.set(Keys::everRegistered, false);
    row.change(world, helper, defaults);
    controller.recompute(false);
    ASSERT_EQ(controller.availability().kind, row.availability);

    auto window = openSettings();
    ASSERT_TRUE(section);
    EXPECT_EQ(window->generalPane().closedLidSection(), section);
    platform::WindowRendering::flush();
    const Shown shown{!section->isHidden(),
                      !section->lidSwitch()->isHidden(),
                      section->lidSwitch()->isOn(),
                      !section->reason()->isHidden(),
                      !section->askAgain()->isHidden(),
                      !section->tryAgain()->isHidden(),
                      !section->floor()->superview()->isHidden(),
                      !section->remove()->isHidden()};
    EXPECT_EQ(shown, row.shown);
    EXPECT_EQ(section->reason()->stringValue(), row.says);
    if (row.shown.lidSwitch) {
      // Turned on as a person turns it on: the helper's installation starts
      // with its confirmation only where it can lead somewhere.
      auto* box =
          qobject_cast<QCheckBox*>(screen.widgetOf(window.get(), section->lidSwitch().get()));
      ASSERT_TRUE(box);
      for (int clicks = box->isChecked() && box->isEnabled() ? 2 : 1; clicks > 0; --clicks) {
        QTest::mouseClick(box, Qt::LeftButton);
        platform::WindowRendering::flush();
        box = qobject_cast<QCheckBox*>(screen.widgetOf(window.get(), section->lidSwitch().get()));
        ASSERT_TRUE(box);
      }
      EXPECT_EQ(world.confirmations, row.switchUsable ? 1 : 0);
    }
    if (row.shown.askAgain) {
      ASSERT_TRUE(screen.widgetOf(window.get(), section->askAgain().get()));
      section->askAgain()->performClick();
      EXPECT_EQ(askedAgain, 1);
      askedAgain = 0;
    }
    testing::saveScreenshot(screen.dialogOf(window.get()),
                            std::string("closed_lid_section_") + row.name);
    window->close();
    section.reset();
  }
}

TEST_F(ClosedLidSectionWindowTest, PickersStepThroughTheChoicesAndShowAFailedSetup) {
  controller.recompute(false);
  auto window = openSettings();
  ASSERT_TRUE(section);
  defaults.set(Keys::batteryFloor, 35);
  section->render();
  EXPECT_EQ(section->floor()->stringValue(), "35%");
  section->floor()->chooseItem(section->floor()->indexOfSelectedItem() + 1);
  EXPECT_EQ(defaults.integerValue(Keys::batteryFloor), 40);
  EXPECT_EQ(section->floor()->stringValue(), "40%");
  section->cap()->chooseItem(section->cap()->indexOfSelectedItem() - 1);
  EXPECT_EQ(defaults.integerValue(Keys::batteryCapHours), 2);
  EXPECT_EQ(section->cap()->stringValue(), "2 hours");

  // Turned on again, the installation fails: the reason says why and offers to try again.
  section->lidSwitch()->performClick();
  section->lidSwitch()->performClick();
  ASSERT_EQ(helper.installs.size(), 1u);
  helper.installs.back()("the guard did not start");
  section->render();
  EXPECT_EQ(controller.availability().kind, helperFailed);
  EXPECT_FALSE(section->tryAgain()->isHidden());
  EXPECT_EQ(section->reason()->stringValue(),
            "Couldn't set up the helper: the guard did not start");
  testing::saveScreenshot(screen.dialogOf(window.get()), "closed_lid_section_helper_failed");
  window->close();
}

}  // namespace
}  // namespace vigilix
