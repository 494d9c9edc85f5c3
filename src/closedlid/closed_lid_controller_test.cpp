#include "closedlid/closed_lid_controller.h"

#include <gtest/gtest.h>

#include "closedlid/closed_lid_settings.h"
#include "testing/closedlid/closed_lid_test_world.h"

namespace vigilix {
namespace {

using ClosedLidControllerTest = ClosedLidTest;

using enum VGXLidAvailabilityKind;
using Notices = std::vector<ClosedLidLatchCause>;

TEST_F(ClosedLidControllerTest, RecomputeArmsOnlyWhenEveryConditionHolds) {
  struct Row {
    const char* name;
    Change change;
    VGXLidAvailabilityKind availability;
    std::optional<ArmCall> told;  // none: the client is not told
  };
  const ArmCall off{false, false, 30, 3};
  const Row rows[] = {
      {"all in place", [](Parts&) {}, ready, ArmCall{true, false, 30, 3}},
      {"setting off", [](Parts& p) { p.defaults.set(Keys::enabled, false); }, ready, off},
      {"not awake", [](Parts& p) { p.world.awake = false; }, ready, off},
      {"latched until the next manual start",
       [](Parts& p) { p.defaults.set(Keys::latchedUntilRearm, true); }, ready, off},
      {"battery unreadable on battery",
       [](Parts& p) { p.world.safety = VGXClosedLidSafety::batteryUnreadable; }, ready, off},
      {"guard not connected", [](Parts& p) { p.client.value.ready = false; }, needsHelper, off},
      {"floor 10 reads 20, cap 4 reads 3",
       [](Parts& p) {
         p.defaults.set(Keys::batteryFloor, 10);
         p.defaults.set(Keys::batteryCapHours, 4);
       },
       ready, ArmCall{true, false, 20, 3}},
      {"floor 70 reads 60, cap 6 kept",
       [](Parts& p) {
         p.defaults.set(Keys::batteryFloor, 70);
         p.defaults.set(Keys::batteryCapHours, 6);
       },
       ready, ArmCall{true, false, 60, 6}},
      {"policy disables the mode", [](Parts& p) { p.world.policyDisabled = true; }, policyDisabled,
       off},
      {"flag off, helper registered: removal only, the client is not told",
       [](Parts& p) { p.world.featureEnabled = false; }, removeOnly, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto own = freshRow(row.change);
    own->controller->recompute(false);
    EXPECT_EQ(VGXLidModel::availabilityName(own->controller->availability().kind),
              VGXLidModel::availabilityName(row.availability));
    EXPECT_EQ(own->client.calls,
              row.told ? std::vector<ArmCall>{*row.told} : std::vector<ArmCall>{});
    EXPECT_EQ(own->controller->lastArmed(), row.told && row.told->armed);
  }
}

TEST_F(ClosedLidControllerTest, ALeaseHeldWhenTheModeGoesAwayIsReleased) {
  struct Row {
    const char* name;
    bool jobInstalled;  // feature off with the helper installed: removeOnly
  };
  for (const Row& row : {Row{"hidden", false}, Row{"removeOnly", true}}) {
    SCOPED_TRACE(row.name);
    world.featureEnabled = true;
    controller.recompute(false);
    ASSERT_TRUE(controller.lastArmed());
    client.calls.clear();
    world.featureEnabled = false;
    helper.state = row.jobInstalled ? VGXLidRegistration::enabled : VGXLidRegistration::notFound;
    controller.recompute(true);
    EXPECT_EQ(VGXLidModel::availabilityName(controller.availability().kind), row.name);
    EXPECT_EQ(client.calls, (std::vector<ArmCall>{{false, true, 30, 3}}));
    controller.recompute(false);
    EXPECT_EQ(client.calls.size(), 1u) << "told once, not on every recompute";
    helper.state = VGXLidRegistration::enabled;
  }
}

TEST_F(ClosedLidControllerTest, LatchesPostOneNoticeEachAndDisarm) {
  struct Row {
    const char* name;
    std::optional<VGXGuardLatch> latch;
    Notices notices;  // so far
    bool armed;
  };
  using enum ClosedLidLatchCause;
  const Row rows[] = {
      {"no latch", std::nullopt, Notices{}, true},
      {"battery", VGXGuardLatch::battery, Notices{battery}, false},
      {"battery reported again", VGXGuardLatch::battery, Notices{battery}, false},
      {"heat", VGXGuardLatch::heat, Notices{battery, heat}, false},
      {"battery cap", VGXGuardLatch::batteryCap, Notices{battery, heat, lidCap}, false},
      {"total cap", VGXGuardLatch::totalCap, Notices{battery, heat, lidCap, lidCap}, false},
      {"cleared from outside: no notice", VGXGuardLatch::externallyCleared,
       Notices{battery, heat, lidCap, lidCap}, false},
      {"policy: no notice", VGXGuardLatch::policy, Notices{battery, heat, lidCap, lidCap}, false},
      {"latch gone", std::nullopt, Notices{battery, heat, lidCap, lidCap}, true},
      {"battery after the latch went", VGXGuardLatch::battery,
       Notices{battery, heat, lidCap, lidCap, battery}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    setLatch(row.latch);
    controller.recompute(false);
    EXPECT_EQ(world.latchNotices, row.notices);
    EXPECT_EQ(controller.lastArmed(), row.armed);
  }
}

// The application's own check can reach the battery floor before the guard's latch does.
TEST_F(ClosedLidControllerTest, OurOwnBatteryCheckDisarmingPostsTheFloorNoticeOnce) {
  using enum VGXClosedLidSafety;
  using enum ClosedLidLatchCause;
  struct Row {
    const char* name;
    VGXClosedLidSafety safety;
    bool awake;
    Notices notices;  // so far
    bool armed;
  };
  const Row rows[] = {
      {"armed", safe, true, Notices{}, true},
      {"below the floor: disarmed, one notice", batteryBelowFloor, true, Notices{battery}, false},
      {"still below the floor", batteryBelowFloor, true, Notices{battery}, false},
      {"charged again", safe, true, Notices{battery}, true},
      {"hot: no battery notice", hot, true, Notices{battery}, false},
      {"cooled", safe, true, Notices{battery}, true},
      {"unreadable charge: no notice", batteryUnreadable, true, Notices{battery}, false},
      {"keep-awake ended before the floor: nothing armed, no notice", safe, false, Notices{battery},
       false},
      {"below the floor while nothing was armed", batteryBelowFloor, true, Notices{battery}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    world.safety = row.safety;
    world.awake = row.awake;
    controller.recompute(false);
    EXPECT_EQ(world.latchNotices, row.notices);
    EXPECT_EQ(controller.lastArmed(), row.armed);
  }
}

TEST_F(ClosedLidControllerTest, TheSessionIsLockedOnceEachTimeTheLidClosesWhileArmed) {
  struct Row {
    const char* name;
    std::optional<bool> closed;
    bool awake;
    int locks;  // so far
  };
  const Row rows[] = {
      {"open and armed", false, true, 0},
      {"closed while armed", true, true, 1},
      {"still closed", true, true, 1},
      {"opened", false, true, 1},
      {"closed while not keeping awake", true, false, 1},
      {"keep-awake starts with the lid closed", true, true, 2},
      {"lid unknown", std::nullopt, true, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    world.lid.closed = row.closed;
    world.awake = row.awake;
    controller.lidChanged();
    EXPECT_EQ(world.locks, row.locks);
  }
}

TEST_F(ClosedLidControllerTest, OpeningTheLidEndsTheManualSessionWhenAsked) {
  struct Row {
    const char* name;
    bool endOnOpen;
    bool manual;
    bool ends;
  };
  const Row rows[] = {
      {"asked, manual session", true, true, true},
      {"not asked", false, true, false},
      {"no manual session", true, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    world = World{};
    defaults.set(Keys::endSessionOnLidOpen, row.endOnOpen);
    defaults.set(Keys::latchedUntilRearm, false);
    world.manual = row.manual;
    world.lid.closed = true;
    controller.lidChanged();
    world.lid.closed = false;
    controller.lidChanged();
    EXPECT_EQ(world.sessionsEnded, row.ends ? 1 : 0);
    EXPECT_EQ(world.lidOpenedNotices, row.ends ? 1 : 0);
    EXPECT_EQ(defaults.boolValue(Keys::latchedUntilRearm), row.ends);
    EXPECT_EQ(controller.lastArmed(), !row.ends) << "latched until re-armed";
    if (row.ends) {
      controller.manualSessionStarting();
      EXPECT_TRUE(controller.lastArmed()) << "the next manual start re-arms";
    }
  }
}

TEST_F(ClosedLidControllerTest, EnablingProceedsOnlyWhereItLeadsSomewhere) {
  struct Row {
    const char* name;
    Change change;
    bool asked;
    int registers;
    std::size_t installs;
    bool settingOn;
  };
  const Row rows[] = {
      {"not registered: registers and installs",
       [](Parts& p) { p.helper.state = VGXLidRegistration::notFound; }, true, 1, 1, true},
      {"already registered: installs", [](Parts&) {}, true, 0, 1, true},
      {"approval pending: waits",
       [](Parts& p) {
         p.helper.state = VGXLidRegistration::notFound;
         p.helper.afterRegister = VGXLidRegistration::requiresApproval;
       },
       true, 1, 0, true},
      {"registration refused",
       [](Parts& p) {
         p.helper.state = VGXLidRegistration::notFound;
         p.helper.registerFailure = "Not authorized";
       },
       true, 1, 0, false},
      {"user cancels", [](Parts& p) { p.world.confirm = false; }, true, 0, 0, false},
      {"unsupported build", [](Parts& p) { p.world.missingServices = {"vigilix-installer"}; },
       false, 0, 0, false},
      {"lid unknown", [](Parts& p) { p.world.lid = {}; }, false, 0, 0, false},
      {"policy", [](Parts& p) { p.world.policyDisabled = true; }, false, 0, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto own = freshRow(row.change, false);
    own->controller->requestEnable();
    EXPECT_EQ(world.confirmations, row.asked ? 1 : 0);
    EXPECT_EQ(own->helper.registers, row.registers);
    EXPECT_EQ(own->helper.installs.size(), row.installs);
    EXPECT_EQ(own->defaults.boolValue(Keys::enabled), row.settingOn);
  }
}

// A refused attempt leaves nothing in force: the switch and the item show off, the reason says
// why, and the item turns the mode on again rather than off.
TEST_F(ClosedLidControllerTest, ARefusedRegistrationShowsOffWithItsReason) {
  struct Row {
    const char* name;
    VGXLidRegistration before;
    VGXLidRegistration afterRegister;
    std::optional<std::string> failure;
    std::optional<std::string> reason;
  };
  const Row rows[] = {
      {"the administrator password refused", VGXLidRegistration::notRegistered,
       VGXLidRegistration::requiresApproval, std::nullopt,
       "Allow Vigilix when the administrator password is asked for"},
      {"no service manager to register with", VGXLidRegistration::unknown,
       VGXLidRegistration::unknown, "The service manager refused.",
       "Couldn't set up the helper: The service manager refused."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    defaults.set(Keys::enabled, false);
    helper.state = row.before;
    helper.afterRegister = row.afterRegister;
    helper.registerFailure = row.failure;
    controller.recompute(false);
    const int registers = helper.registers;
    controller.toggleFromMenu();
    EXPECT_EQ(helper.registers, registers + 1);
    helper.state = row.afterRegister;
    controller.recompute(false);
    EXPECT_FALSE(controller.inForce());
    EXPECT_FALSE(controller.menuItem().on);
    EXPECT_FALSE(controller.lastArmed());
    EXPECT_EQ(controller.menuItem().help, row.reason);
    // Showing off, the item asks to turn the mode on again, not off.
    const int confirmations = world.confirmations;
    controller.toggleFromMenu();
    EXPECT_EQ(world.confirmations, confirmations + 1);
  }
}

TEST_F(ClosedLidControllerTest, InstallAndApprovalOutcomesReachAvailability) {
  helper.state = VGXLidRegistration::notFound;
  helper.afterRegister = VGXLidRegistration::requiresApproval;
  controller.requestEnable();
  EXPECT_EQ(controller.availability().kind, needsApproval);
  for (int tick = 1; tick < VGXClosedLidController::kApprovalTickLimit; ++tick)
    controller.approvalTick();
  EXPECT_TRUE(controller.awaitingApproval());
  controller.approvalTick();
  EXPECT_FALSE(controller.awaitingApproval()) << "gives up after 600 ticks";
  EXPECT_EQ(defaults.boolValue(Keys::enabled), true) << "the setting stays on";
  EXPECT_EQ(controller.availability().kind, needsApproval);

  controller.requestEnable();  // approval pending: polls again
  helper.state = VGXLidRegistration::enabled;
  controller.approvalTick();
  ASSERT_EQ(helper.installs.size(), 1u);
  helper.installs.back()("failed:disk full");
  EXPECT_EQ(controller.availability(), (VGXLidAvailability{helperFailed, "failed:disk full"}));
  controller.requestEnable();
  ASSERT_EQ(helper.installs.size(), 2u);
  helper.installs.back()(std::nullopt);
  EXPECT_EQ(controller.availability().kind, ready);
  EXPECT_TRUE(controller.lastArmed());
}

TEST_F(ClosedLidControllerTest, AFailedRemovalOffersRetryAndSuccessTurnsTheModeOff) {
  controller.recompute(false);  // the helper is registered
  controller.removeHelper();
  helper.uninstalls.at(0)("failed:busy");
  EXPECT_TRUE(controller.removeFailed());
  ASSERT_EQ(helper.uninstalls.size(), 2u) << "Try Again runs the removal again";
  EXPECT_EQ(defaults.boolValue(Keys::everRegistered), true);
  // The removal unregisters the installer too.
  helper.state = VGXLidRegistration::notRegistered;
  helper.uninstalls.at(1)(std::nullopt);
  EXPECT_FALSE(controller.removeFailed());
  EXPECT_EQ(defaults.boolValue(Keys::enabled), false);
  EXPECT_EQ(controller.availability().kind, needsHelper) << "not turned off by anyone else";
  EXPECT_EQ(world.retryOffers, 1);
}

void setStatus(FakeGuardLink& c, VGXGuardState state, std::optional<std::uint64_t> at,
               std::optional<VGXGuardLatch> latch) {
  c.value.status = VGXGuardStatus{state, true, at, latch, "2.1"};
  c.value.executableSHA256 = "abc";
}

TEST_F(ClosedLidControllerTest, HealthLinesMenuAndVerifierReadings) {
  using enum VGXHealthSeverity;
  struct Row {
    const char* name;
    void (*change)(World&, FakeGuardLink&);
    std::vector<std::pair<std::string, VGXHealthSeverity>> lines;
    std::string signature;
    std::optional<bool> heldFresh;
    VGXLidRegistration registration = VGXLidRegistration::enabled;
    bool settingOn = true;
  };
  const std::string again = ": turn closed-lid mode off and on again";
  const Row rows[] = {
      {"no status",
       [](World&, FakeGuardLink&) {},
       {{"enabled; guard unknown; the guard does not answer" + again, Warning},
        {"unknown", Ok},
        {"none", Ok},
        {"none", Ok}},
       "ready|true|false",
       std::nullopt},
      {"held fresh by us",
       [](World&, FakeGuardLink& c) {
         setStatus(c, VGXGuardState::held(1000), 95'000'000'000ULL, std::nullopt);
       },
       {{"enabled; guard 2.1; the guard runs the installed program", Ok},
        {"keeping sleep off for user 1000", Ok},
        {"logind holds it, sleep is off; 5 s ago", Ok},
        {"none", Ok}},
       "ready|true|false",
       true},
      {"stale read-back, capped, program differs",
       [](World& w, FakeGuardLink& c) {
         setStatus(c, VGXGuardState::held(1000), 60'000'000'000ULL, VGXGuardLatch::totalCap);
         w.installedHash = "def";
       },
       {{"enabled; guard 2.1; the guard runs another program than the one installed" + again,
         Warning},
        {"keeping sleep off for user 1000", Ok},
        {"logind holds it, sleep is off; 40 s ago", Ok},
        {"the time limit was reached: turn closed-lid mode on again", Warning}},
       "ready|true|true",
       false},
      {"clear failed, read-back time ahead",
       [](World&, FakeGuardLink& c) {
         setStatus(c, VGXGuardState::clearFailed(), 200'000'000'000ULL, std::nullopt);
       },
       {{"enabled; guard 2.1; the guard runs the installed program", Ok},
        {"couldn't turn sleep back on: turn closed-lid mode off; if the computer still does not "
         "sleep, restart it",
         Error},
        {"logind holds it, sleep is off; 0 s ago", Ok},
        {"none", Ok}},
       "ready|true|false",
       false},
      {"flag off, helper registered",
       [](World& w, FakeGuardLink&) { w.featureEnabled = false; },
       {{"enabled; this version has no closed-lid mode: remove the helper in the General settings",
         Warning}},
       "removeOnly|false|false",
       std::nullopt},
      {"flag off, nothing installed",
       [](World& w, FakeGuardLink&) { w.featureEnabled = false; },
       {{"coming in an update", Ok}},
       "hidden|false|false",
       std::nullopt,
       VGXLidRegistration::notFound},
      {"never turned on: nothing needs attention",
       [](World&, FakeGuardLink&) {},
       {{"off; Needs a helper to be installed", Ok}},
       "needsHelper|false|false",
       std::nullopt,
       VGXLidRegistration::notRegistered,
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    world = World{};
    client.value = {.ready = true, .status = std::nullopt, .executableSHA256 = std::nullopt};
    helper.state = row.registration;
    defaults.set(Keys::enabled, row.settingOn);
    defaults.set(Keys::everRegistered, false);
    row.change(world, client);
    controller.recompute(false);
    std::vector<std::pair<std::string, VGXHealthSeverity>> lines;
    for (const VGXHealthLine& line : controller.healthLines())
      lines.emplace_back(line.detail, line.severity);
    EXPECT_EQ(lines, row.lines);
    EXPECT_EQ(controller.menuSignature(), row.signature);
    EXPECT_EQ(controller.heldFresh(), row.heldFresh);
  }
}

}  // namespace
}  // namespace vigilix
