#include "closedlid/closed_lid_menu_item.h"

#include <gtest/gtest.h>

#include "testing/closedlid/closed_lid_test_world.h"
#include "testing/test_platform.h"

namespace vigilix {
namespace {

using ClosedLidMenuItemTest = ClosedLidTest;

TEST_F(ClosedLidMenuItemTest, TheItemFollowsAvailabilitySettingAndCapLatch) {
  using Lines = std::vector<std::string>;
  struct Row {
    const char* name;
    Change change;
    bool shown;
    bool enabled;
    bool on;  // ticked: the mode is in force
    Lines detail;
  };
  const Row rows[] = {
      {"ready", [](Parts&) {}, true, true, true, {}},
      {"ready, time cap reached",
       [](Parts& p) {
         p.client.value.status = VGXGuardStatus::initial("1.0");
         p.client.value.status->latch = VGXGuardLatch::batteryCap;
       },
       true, false, true, Lines{"Lid-closed limit reached"}},
      {"waiting for approval: the setting is on, nothing is in force",
       [](Parts& p) { p.helper.state = VGXLidRegistration::requiresApproval; }, true, false, false,
       Lines{"Allow Vigilix when the administrator password is asked for"}},
      {"removal only", [](Parts& p) { p.world.featureEnabled = false; }, false, false, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::TestPlatform platform;
    const auto own = freshRow(row.change);
    own->controller->recompute(false);
    int toggles = 0;
    auto item = makeClosedLidMenuItem(own->controller->menuItem(), [&toggles] { ++toggles; });
    ASSERT_EQ(item != nullptr, row.shown);
    if (!item) continue;
    EXPECT_EQ(item->title(), "Keep Awake With Lid Closed");
    EXPECT_EQ(item->isEnabled(), row.enabled);
    EXPECT_EQ(item->state(),
              row.on ? platform::ControlStateValue::On : platform::ControlStateValue::Off);
    EXPECT_EQ(item->detailLines(), row.detail);
    item->performAction();
    EXPECT_EQ(toggles, 0) << "not before the menu has closed";
    platform.runUntilIdle();
    EXPECT_EQ(toggles, row.enabled ? 1 : 0);
  }
}

}  // namespace
}  // namespace vigilix
