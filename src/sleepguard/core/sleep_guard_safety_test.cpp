#include <algorithm>
#include <functional>
#include <limits>

#include "sleepguard/testing/sleep_guard_fixture.h"

namespace vigilix::testing {
namespace {

using GuardSafety = SleepGuardTest;
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

TEST(GuardBudget, CapsAndSaturation) {
  struct Row {
    const char* name;
    std::uint64_t counter;
    std::int64_t cap;
    bool reached;
  };
  const Row rows[] = {
      {"below", 3'599'999'999'999, 3600, false},
      {"at", 3'600'000'000'000, 3600, true},
      {"negative cap is zero", 0, -5, true},
      {"overflowing cap, counter below max", kMax - 1, std::numeric_limits<std::int64_t>::max(),
       false},
      {"overflowing cap, counter at max", kMax, std::numeric_limits<std::int64_t>::max(), true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(capReached(row.counter, row.cap), row.reached);
  }
  EXPECT_EQ(saturatingAdd(kMax - 1, 5), kMax);
  EXPECT_EQ(saturatingAdd(2, 3), 5u);
}

TEST_F(GuardSafety, CheckpointsChargeTheBatteryBudgetOnlyOffMains) {
  auto grant = mustHold();
  const auto start = storedSafety();
  for (int i = 0; i < 3; ++i) {  // ticks 10 s apart on mains
    clock.advance(10);
    core->tick();
    ASSERT_TRUE(core->renew(kUser, grant.token).has_value());
  }
  ASSERT_TRUE(core->release(kUser, grant.token).has_value());  // the counters are written
  auto record = storedSafety();
  EXPECT_EQ(record.heldNs - start.heldNs, 30 * kSecond);
  EXPECT_EQ(record.batteryHeldNs, start.batteryHeldNs);

  grant = mustHold();
  clock.advance(26);  // a missed tick: the gap counts as battery time too
  core->tick();
  ASSERT_TRUE(core->release(kUser, grant.token).has_value());
  record = storedSafety();
  EXPECT_EQ(record.heldNs - start.heldNs, 56 * kSecond);
  EXPECT_EQ(record.batteryHeldNs - start.batteryHeldNs, 26 * kSecond);
}

// Each stop latches, turns sleep back on and ends the hold; once the cause
// is gone, only a hold the user asked for re-arms.
TEST_F(GuardSafety, LatchesAndTheirRearming) {
  struct Row {
    const char* name;
    VGXGuardPolicy policy;
    std::function<void(GuardBench&)> cause;
    int secondsUntilLatched;
    VGXGuardLatch latch;
    std::function<void(GuardBench&)> remedy;
  };
  const Row rows[] = {
      {"heat", kPolicy, [](auto& t) { t.sensors.thermal = platform::ThermalState::Serious; }, 10,
       VGXGuardLatch::heat, [](auto& t) { t.sensors.thermal = platform::ThermalState::Nominal; }},
      {"battery floor", kPolicy,
       [](auto& t) {
         t.sensors.onBattery = true;
         t.sensors.chargePercent = 19;
       },
       10, VGXGuardLatch::battery, [](auto& t) { t.sensors.onBattery = false; }},
      {"time on battery", VGXGuardPolicy{false, 20, 60, 86400},
       [](auto& t) { t.sensors.onBattery = true; }, 60, VGXGuardLatch::batteryCap,
       [](auto& t) { t.sensors.onBattery = false; }},
      {"total time", VGXGuardPolicy{false, 20, 3600, 60}, [](auto&) {}, 60, VGXGuardLatch::totalCap,
       [](auto&) {}},
      {"policy gone", kPolicy, [](auto& t) { t.policies.policies.erase(kUser); }, 10,
       VGXGuardLatch::policy, [](auto& t) { t.policies.policies[kUser] = kPolicy; }},
      {"policy forbids", kPolicy, [](auto& t) { t.policies.policies[kUser].disabled = true; }, 10,
       VGXGuardLatch::policy, [](auto& t) { t.policies.policies[kUser] = kPolicy; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    GuardBench t;
    t.policies.policies[kUser] = row.policy;
    auto grant = t.mustHold();
    row.cause(t);
    for (int s = 10; s < row.secondsUntilLatched; s += 10) {
      t.clock.advance(10);
      t.core->tick();
      ASSERT_TRUE(t.core->renew(kUser, grant.token).has_value()) << s;
    }
    t.clock.advance(10);
    t.core->tick();
    EXPECT_EQ(t.state(), VGXGuardState::idle());
    EXPECT_FALSE(t.runner.sleepDisabled);
    EXPECT_EQ(t.core->status().latch, row.latch);
    EXPECT_EQ(t.storedSafety().latch, row.latch);

    row.remedy(t);
    EXPECT_EQ(errorOf(t.core->hold(kUser, false)), VGXGuardError::budgetExhausted());
    EXPECT_EQ(t.core->status().latch, row.latch);
    t.restart();  // the latch outlives the guard process
    EXPECT_EQ(errorOf(t.core->hold(kUser, false)), VGXGuardError::budgetExhausted());

    t.mustHold(kUser, true);  // the user re-arms
    const auto fresh = t.storedSafety();
    EXPECT_EQ(fresh.latch, std::nullopt);
    EXPECT_EQ(fresh.heldNs, 0u);
    EXPECT_EQ(fresh.active, true);
    EXPECT_EQ(t.core->status().latch, std::nullopt);
  }
}

TEST_F(GuardSafety, SensorFailureEndsTheHoldWithoutLatch) {
  mustHold();
  sensors.available = false;
  tickFor(10);
  EXPECT_EQ(state(), VGXGuardState::idle());
  EXPECT_EQ(core->status().latch, std::nullopt);
  sensors.available = true;
  EXPECT_TRUE(core->hold(kUser, false).has_value());
}

TEST_F(GuardSafety, WakeIsDetectedBySleepOffset) {
  struct Row {
    const char* name;
    double slept;  // seconds asleep before the tick; 0 = awake time only
    bool stillHeld;
    std::optional<VGXGuardLatch> latch;
  };
  const Row rows[] = {
      {"no sleep: someone else turned sleep on", 0, false, VGXGuardLatch::externallyCleared},
      {"one second is not a sleep", 1, false, VGXGuardLatch::externallyCleared},
      {"slept: the setting is taken again", 5, true, std::nullopt},
      {"slept past the lease: ends", 40, false, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    GuardBench t;
    t.mustHold();
    t.clock.advance(5);
    t.core->tick();
    if (row.slept > 0) t.clock.sleep(row.slept);
    t.runner.sleepDisabled = false;  // the system turned sleep back on
    t.clock.advance(1);
    t.core->tick();
    EXPECT_EQ(t.state().isHeld(), row.stillHeld);
    EXPECT_EQ(t.runner.sleepDisabled, row.stillHeld);
    EXPECT_EQ(t.core->status().latch, row.latch);
    EXPECT_FALSE(t.store.exists(VGXGuardFile::journal()) && !row.stillHeld);
  }
}

// The service ticks at once after a renewal: that tick repeats none of the renewal's check, and
// reads the setting back as any tick does.
TEST(GuardSafetyAfterRenewal, TheTickRepeatsNothingTheRenewalChecked) {
  const struct {
    const char* name;
    std::function<void(GuardBench&, const VGXHoldGrant&)> before;
    bool ticked;
    int samples;  // by the tick: sensors sampled, policies asked, settings read back
    int asked;
    int reads;
    bool held;
    std::optional<VGXGuardLatch> latch;
  } rows[] = {
      {"a renewal that kept the hold",
       [](GuardBench& t, const VGXHoldGrant& grant) {
         ASSERT_TRUE(t.core->renew(GuardBench::kUser, grant.token).has_value());
       },
       true, 0, 0, 1, true, std::nullopt},
      {"no renewal", [](GuardBench&, const VGXHoldGrant&) {}, false, 0, 0, 0, true, std::nullopt},
      {"a renewal refused",
       [](GuardBench& t, const VGXHoldGrant&) { (void)t.core->renew(GuardBench::kUser, "x"); },
       false, 0, 0, 0, true, std::nullopt},
      {"a tick since the renewal",
       [](GuardBench& t, const VGXHoldGrant& grant) {
         ASSERT_TRUE(t.core->renew(GuardBench::kUser, grant.token).has_value());
         t.core->tick();
       },
       false, 0, 0, 0, true, std::nullopt},
      {"sleep turned back on by someone else",
       [](GuardBench& t, const VGXHoldGrant& grant) {
         ASSERT_TRUE(t.core->renew(GuardBench::kUser, grant.token).has_value());
         t.runner.sleepDisabled = false;
       },
       true, 0, 0, 2, false, VGXGuardLatch::externallyCleared},
      {"slept before the renewal: the setting is taken again",
       [](GuardBench& t, const VGXHoldGrant& grant) {
         t.clock.sleep(5);
         t.runner.sleepDisabled = false;
         ASSERT_TRUE(t.core->renew(GuardBench::kUser, grant.token).has_value());
       },
       true, 2, 1, 2, true, std::nullopt},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    GuardBench t;
    const auto grant = t.mustHold();
    t.clock.advance(10);
    row.before(t, grant);
    const int samples = t.sensors.samples;
    const int asked = t.policies.asked;
    const auto reads = std::ranges::count(t.runner.calls, std::string("read"));
    EXPECT_EQ(t.core->tickAfterRenewal(), row.ticked);
    EXPECT_EQ(t.sensors.samples - samples, row.samples);
    EXPECT_EQ(t.policies.asked - asked, row.asked);
    EXPECT_EQ(std::ranges::count(t.runner.calls, std::string("read")) - reads, row.reads);
    EXPECT_EQ(t.state().isHeld(), row.held);
    EXPECT_EQ(t.core->status().latch, row.latch);
  }
}

TEST_F(GuardSafety, HandleWakeReappliesWithinTheLease) {
  mustHold();
  runner.sleepDisabled = false;
  core->handleWake();
  EXPECT_EQ(state(), VGXGuardState::held(kUser));
  EXPECT_TRUE(runner.sleepDisabled);
}

TEST_F(GuardSafety, DamagedRecordIsQuarantinedAndNeverUsed) {
  const std::string valid =
      R"({"bootUUID":"BOOT-1","sessionStartedAt":1,"heldNs":5,"batteryHeldNs":0,)"
      R"("lastCheckpoint":1})";
  struct Row {
    const char* name;
    std::string text;
    bool unreadable;
  };
  const Row rows[] = {
      {"not JSON", "{", false},
      {"latch in wrong case", valid.substr(0, valid.size() - 1) + R"(,"latch":"Heat"})", false},
      {"over 16384 bytes", valid + std::string(16385 - valid.size(), ' '), false},
      {"battery above total",
       R"({"bootUUID":"BOOT-1","sessionStartedAt":1,"heldNs":5,"batteryHeldNs":6,)"
       R"("lastCheckpoint":1})",
       false},
      {"checkpoint before start",
       R"({"bootUUID":"BOOT-1","sessionStartedAt":9,"heldNs":5,"batteryHeldNs":0,)"
       R"("lastCheckpoint":1})",
       false},
      {"empty boot",
       R"({"bootUUID":"","sessionStartedAt":1,"heldNs":5,"batteryHeldNs":0,)"
       R"("lastCheckpoint":1})",
       false},
      {"unreadable", valid, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    GuardBench t;
    t.store.put(VGXGuardFile::safety(kUser), row.text);
    if (row.unreadable) t.store.unreadable.insert("safety-501.json");
    EXPECT_EQ(errorOf(t.core->hold(kUser, false)), VGXGuardError::budgetExhausted());
    EXPECT_EQ(t.core->status().latch, VGXGuardLatch::totalCap);
    const auto& kept = t.store.quarantined["safety-501.json"];
    EXPECT_EQ(std::string(kept.begin(), kept.end()), row.text);
    t.store.unreadable.clear();
    const auto exhausted = t.storedSafety();
    EXPECT_EQ(exhausted.heldNs, kMax);
    EXPECT_EQ(exhausted.batteryHeldNs, kMax);
    t.mustHold(kUser, true);
    EXPECT_EQ(t.storedSafety().heldNs, 0u);
  }
}

TEST_F(GuardSafety, DamagedRecordThatCannotBeMovedAsideIsNotOverwritten) {
  store.put(VGXGuardFile::safety(kUser), "{");
  store.failQuarantine = true;
  EXPECT_EQ(errorOf(core->hold(kUser, false)), VGXGuardError::budgetExhausted());
  EXPECT_EQ(store.text(VGXGuardFile::safety(kUser)), "{");
}

TEST_F(GuardSafety, ANewBootRequiresRearmingButKeepsTheCounters) {
  mustHold();
  tickFor(20);
  const auto before = storedSafety();
  clock.reboot("BOOT-2");
  runner.sleepDisabled = false;
  store.files.erase("journal.json");  // the old boot's setting died with it
  restart();
  core->recoverAtStart();
  EXPECT_EQ(errorOf(core->hold(kUser, false)), VGXGuardError::budgetExhausted());
  auto carried = storedSafety();
  EXPECT_EQ(carried.bootUUID, "BOOT-2");
  EXPECT_EQ(carried.heldNs, before.heldNs);
  EXPECT_EQ(carried.requiresRearm, true);
  EXPECT_EQ(carried.active, false);
  EXPECT_TRUE(core->hold(kOther, false).has_value());  // a user without a record is unaffected
}

// The lock dies with the guard process, so the time until a new guard runs
// was not held: neither budget is charged for it, whatever was left behind.
// The record is written when what it holds changes, never by a renewal or a
// tick, which only mark it.
TEST(GuardSafetyWrites, OnlyChangesWriteTheRecord) {
  const struct {
    const char* name;
    std::function<void(GuardBench&, const VGXHoldGrant&)> act;
    int writes;
    int marks;
  } rows[] = {
      {"renewals and ticks",
       [](GuardBench& t, const VGXHoldGrant& grant) {
         for (int i = 0; i < 3; ++i) {
           t.tickFor(10);
           ASSERT_TRUE(t.core->renew(GuardBench::kUser, grant.token).has_value());
         }
       },
       0, 3},
      {"a release",
       [](GuardBench& t, const VGXHoldGrant& grant) {
         ASSERT_TRUE(t.core->release(GuardBench::kUser, grant.token).has_value());
       },
       1, 0},
      {"the lease lapses", [](GuardBench& t, const VGXHoldGrant&) { t.tickFor(30); }, 1, 0},
      {"a heat stop latches",
       [](GuardBench& t, const VGXHoldGrant&) {
         t.sensors.thermal = platform::ThermalState::Serious;
         t.tickFor(10);
       },
       1, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    GuardBench t;
    const auto grant = t.mustHold();
    const auto writesBefore = t.store.writes;
    const int marksBefore = t.store.markCount;
    row.act(t, grant);
    int writes = 0;
    for (std::size_t i = writesBefore.size(); i < t.store.writes.size(); ++i) {
      writes += t.store.writes[i].first == VGXGuardFile::safety(GuardBench::kUser).fileName();
    }
    EXPECT_EQ(writes, row.writes);
    EXPECT_EQ(t.store.markCount - marksBefore, row.marks);
  }
}

// A guard that died while holding: the restarted guard charges the hold up
// to the lease's lapse after the last renewal (the process may have lived
// that long), never the time after, and nothing past a record's last write
// when the record bears no renewal (an older guard's, written at every check).
TEST(GuardSafetyRestart, ARestartChargesTheHoldUntilItsLeaseLapsed) {
  const struct {
    const char* name;
    int downSeconds;  // from the last renewal, 20 s into the hold, to the restart
    bool journalLeft;
    bool marked;
    int chargedSeconds;
  } rows[] = {
      {"restarted before the lease lapsed", 5, true, true, 25},
      {"restarted long after", 100, true, true, 50},
      {"crash after the journal went", 100, false, true, 50},
      {"a record without a renewal's mark", 100, true, false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    GuardBench t;
    const auto grant = t.mustHold();
    const auto before = t.storedSafety();
    t.tickFor(20);
    ASSERT_TRUE(t.core->renew(GuardBench::kUser, grant.token).has_value());
    if (!row.journalLeft) t.store.files.erase("journal.json");
    if (!row.marked) t.store.marks.clear();
    t.runner.sleepDisabled = false;  // the lock went with the process
    t.clock.advance(row.downSeconds);
    t.restart();
    t.core->recoverAtStart();
    EXPECT_EQ(t.state(), VGXGuardState::idle());
    t.mustHold();
    const auto after = t.storedSafety();
    const auto charged = static_cast<std::uint64_t>(row.chargedSeconds) * GuardBench::kSecond;
    EXPECT_EQ(after.heldNs, before.heldNs + charged);
    EXPECT_EQ(after.batteryHeldNs, before.batteryHeldNs + charged);  // on what power, unknown
    t.tickFor(10);  // from the new hold on, time counts again
    EXPECT_TRUE(t.core->release(GuardBench::kUser, t.mustHold().token).has_value());
    EXPECT_EQ(t.storedSafety().heldNs, before.heldNs + charged + 10 * GuardBench::kSecond);
  }
}

}  // namespace
}  // namespace vigilix::testing
