#include "platform/power/logind_power_assertions.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "testing/captured_log.h"
#include "testing/fake_logind_inhibitors.h"
#include "testing/manual_dispatch_queue.h"

namespace vigilix::platform {
namespace {

constexpr LockKind kSystem = LockKind::systemSleep;

struct Harness {
  Harness() { assertions.emplace(LogindPowerAssertions::Services{logind, nullptr, queue}); }
  testing::CapturedLog log;
  std::shared_ptr<testing::FakeLogindInhibitors> logind =
      std::make_shared<testing::FakeLogindInhibitors>();
  std::shared_ptr<testing::ManualDispatchQueue> queue =
      std::make_shared<testing::ManualDispatchQueue>();
  std::optional<LogindPowerAssertions> assertions;
};

TEST(LogindPowerAssertionsTest, AnEmptyReasonIsRefusedBeforeAnyBusCall) {
  Harness harness;
  harness.queue->runAll();
  EXPECT_EQ(harness.assertions->take(kSystem, ""), std::unexpected(LockError::badArgument));
  EXPECT_EQ(harness.queue->pendingCount(), 0u);
}

TEST(LogindPowerAssertionsTest, OnlyAnAbsentLogindMakesCreatesFailAtOnce) {
  struct Row {
    const char* name;
    std::optional<BusError> listFailure;
    BusError inhibitFailure;
    std::optional<LockError> secondError;
    const char* logged;
    int loggedTimes;
  };
  const BusError serviceUnknown{0, "org.freedesktop.DBus.Error.ServiceUnknown", "no logind"};
  const BusError accessDenied{0, "org.freedesktop.DBus.Error.AccessDenied", "polkit says no"};
  const Row rows[] = {
      {"no logind", serviceUnknown, serviceUnknown, LockError::unavailable,
       "logind cannot be reached, so no power assertion can be held: ", 1},
      {"logind refuses the lock", std::nullopt, accessDenied, std::nullopt,
       "logind refused a lock: ", 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Harness harness;
    harness.logind->listFailure = row.listFailure;
    harness.logind->inhibitFailure = row.inhibitFailure;
    // Before logind has answered anything, a take is trusted.
    const auto first = harness.assertions->take(kSystem, "Vigilix: a");
    ASSERT_TRUE(first);
    harness.queue->runAll();
    EXPECT_FALSE(harness.assertions->heldLock(*first))
        << "a lock that could not be taken reads as gone";
    EXPECT_EQ(harness.assertions->logindReachable(), !row.listFailure.has_value());

    const auto second = harness.assertions->take(kSystem, "Vigilix: b");
    EXPECT_EQ(second.has_value() ? std::nullopt : std::optional(second.error()), row.secondError);
    harness.queue->runAll();
    const auto messages = harness.log.messages("PowerAssertions");
    EXPECT_EQ(std::ranges::count_if(
                  messages, [&](const std::string& m) { return m.starts_with(row.logged); }),
              row.loggedTimes)
        << "an absent logind is said once; each refusal is said";
  }
}

// The protection's read-back: one listing where nothing is on its way to logind, else behind
// the queue's work, so that a lock just asked for is listed.
TEST(LogindPowerAssertionsTest, OwnLocksAreListedAtOnceUnlessWorkIsOnItsWay) {
  const auto own = static_cast<std::uint32_t>(PowerAssertions::currentProcessID());
  struct Row {
    const char* name;
    bool takePending;
    std::optional<BusError> listFailure;
    std::optional<std::expected<std::vector<Lock>, LockError>> answered;  // none: not yet
    bool queued;
  };
  const std::vector<Lock> ours{{kSystem, "Vigilix: a"}};
  const Row rows[] = {
      {"nothing on its way: one listing, ours alone", false, std::nullopt, ours, false},
      {"logind not running: nobody holds a lock", false,
       BusError{0, "org.freedesktop.DBus.Error.ServiceUnknown", "no logind"}, std::vector<Lock>{},
       false},
      {"logind refuses the listing", false,
       BusError{0, "org.freedesktop.DBus.Error.AccessDenied", "no"},
       std::unexpected(LockError::unavailable), false},
      {"a take on its way: listed behind it", true, std::nullopt, std::nullopt, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Harness harness;
    harness.assertions.emplace(
        LogindPowerAssertions::Services{harness.logind, nullptr, harness.queue, true});
    harness.queue->runAll();
    harness.logind->locks = {{"sleep", "Vigilix", "Vigilix: a", "block", 0, own},
                             {"idle:sleep", "other", "another's", "block", 0, own + 1}};
    harness.logind->listFailure = row.listFailure;
    if (row.takePending) (void)harness.assertions->take(kSystem, "Vigilix: b");
    std::optional<std::expected<std::vector<Lock>, LockError>> answered;
    harness.assertions->ownLocksSoon(0, [&](const auto& locks) { answered = locks; });
    EXPECT_EQ(harness.queue->pendingCount() > 0, row.queued);
    if (row.answered) {
      EXPECT_EQ(answered, row.answered);
    }
    // What is on its way holds the queue that holds it; done, it lets both go.
    harness.queue->runAll();
  }
}

// A listing like the last is kept as it was; any change to a keep-awake row makes a new one.
TEST(LogindPowerAssertionsTest, EachListingShowsWhatLogindListsNow) {
  const LogindInhibitor ours{"sleep", "Vigilix", "Vigilix: a", "block", 0, 7};
  const LogindInhibitor delay{"sleep", "other", "delayed", "delay", 0, 8};
  const auto with = [](LogindInhibitor row, auto change) { return change(row), row; };
  using Inhibitors = std::vector<LogindInhibitor>;
  struct Row {
    const char* name;
    Inhibitors then;
    LocksByProcess listed;
  };
  const Row rows[] = {
      {"the same again", Inhibitors{ours, delay}, LocksByProcess{{7, {{kSystem, "Vigilix: a"}}}}},
      {"another reason", Inhibitors{with(ours, [](auto& row) { row.why = "Vigilix: b"; }), delay},
       LocksByProcess{{7, {{kSystem, "Vigilix: b"}}}}},
      {"another kind", Inhibitors{with(ours, [](auto& row) { row.what = "idle:sleep"; }), delay},
       LocksByProcess{{7, {{LockKind::displayAndSystemSleep, "Vigilix: a"}}}}},
      {"another process", Inhibitors{with(ours, [](auto& row) { row.pid = 9; }), delay},
       LocksByProcess{{9, {{kSystem, "Vigilix: a"}}}}},
      {"a delay that became a block",
       Inhibitors{ours, with(delay, [](auto& row) { row.mode = "block"; })},
       LocksByProcess{{7, {{kSystem, "Vigilix: a"}}}, {8, {{kSystem, "delayed"}}}}},
      {"the lock gone", Inhibitors{delay}, LocksByProcess{}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Harness harness;
    for (const auto& locks : {std::vector{ours, delay}, row.then}) {
      harness.logind->locks = locks;
      (void)harness.assertions->locksByProcess();
      harness.queue->runAll();
    }
    EXPECT_EQ(harness.assertions->locksByProcess(), row.listed);
    // What is on its way holds the queue that holds it; done, it lets both go.
    harness.queue->runAll();
  }
}

}  // namespace
}  // namespace vigilix::platform
