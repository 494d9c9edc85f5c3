#include "keepawake/lock_keeper.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/dzl_keys.h"
#include "testing/fake_power_assertions.h"
#include "testing/test_platform.h"
#include "testing/test_user_defaults.h"

namespace vigilix {
namespace {

using platform::LockKind;
using Takes = std::vector<std::size_t>;

// Records how many locks were in force as each take was asked for.
class GapWatchingAssertions : public testing::FakePowerAssertions {
 public:
  std::expected<platform::LockID, platform::LockError> take(platform::LockKind kind,
                                                            const std::string& reason) override {
    liveAtTakes.push_back(liveLocks().size());
    return FakePowerAssertions::take(kind, reason);
  }
  std::vector<std::size_t> liveAtTakes;
};

struct KeeperWorld {
  KeeperWorld() {
    defaults.registerDefaults({{kDZLAllowDisplaySleepKey, true}});
    keeper = std::make_shared<VGXLockKeeper>(DZLSleepWakeTimer::make(
        {&defaults, &assertions, &platform::NotificationCenter::defaultCenter(),
         &platform::NotificationCenter::workspaceCenter(), &platform::DispatchQueue::main(),
         &platform::Clock::current()}));
  }
  // Publishes as the hub does: the choice is stored before it is published.
  void publish(bool awake, const std::string& reason, bool allowDisplaySleep = true) {
    DZLKeys::setDzl_allowDisplaySleep(defaults, allowDisplaySleep);
    VGXPublishedState state;
    state.snapshot.isAwake = awake;
    state.allowDisplaySleep = allowDisplaySleep;
    state.lockReason = reason;
    keeper->follow(state);
  }

  testing::TestPlatform platform;
  testing::TestUserDefaults defaults;
  GapWatchingAssertions assertions;
  std::shared_ptr<VGXLockKeeper> keeper;
};

TEST(LockKeeperTest, TheLockFollowsThePublishedState) {
  struct Row {
    const char* name;
    std::function<void(KeeperWorld&)> act;
    std::optional<std::string> held;  // the one lock's name; none: nothing in force
    LockKind kind;
    Takes liveAtTakes;
    bool released;  // the last follow let a lock go
  };
  const auto awake = [](const char* reason) {
    return [reason](KeeperWorld& w) { w.publish(true, reason); };
  };
  const Row rows[] = {
      {"awake takes a lock named by the reason", awake("Exporting"), "Vigilix: Exporting",
       LockKind::systemSleep, Takes{0}, false},
      {"an empty reason names the default", awake(""), "Vigilix: Keeping your computer awake",
       LockKind::systemSleep, Takes{0}, false},
      {"a new reason takes the new lock before the old one goes",
       [](KeeperWorld& w) { w.publish(true, "A"), w.publish(true, "B"); }, "Vigilix: B",
       LockKind::systemSleep, Takes{0, 1}, false},
      {"the same state again keeps the lock",
       [](KeeperWorld& w) { w.publish(true, "A"), w.publish(true, "A"); }, "Vigilix: A",
       LockKind::systemSleep, Takes{0}, false},
      {"another display-sleep choice re-makes the lock before the old one goes",
       [](KeeperWorld& w) { w.publish(true, "A"), w.publish(true, "A", false); }, "Vigilix: A",
       LockKind::displayAndSystemSleep, Takes{0, 1}, false},
      {"sleep lets it go", [](KeeperWorld& w) { w.publish(true, "A"), w.publish(false, "A"); },
       std::nullopt, LockKind::systemSleep, Takes{0}, true},
      {"sleep with nothing held takes nothing", [](KeeperWorld& w) { w.publish(false, "A"); },
       std::nullopt, LockKind::systemSleep, Takes{}, false},
      {"a session switched away lets it go",
       [](KeeperWorld& w) { w.publish(true, "A"), w.keeper->setSessionActive(false); },
       std::nullopt, LockKind::systemSleep, Takes{0}, true},
      {"a session back takes it again",
       [](KeeperWorld& w) {
         w.publish(true, "A"), w.keeper->setSessionActive(false);
         w.keeper->setSessionActive(true);
       },
       "Vigilix: A", LockKind::systemSleep, Takes{0, 0}, false},
      {"a lock the system let go is repaired under its name",
       [](KeeperWorld& w) {
         w.publish(true, "A"), w.assertions.dropAll();
         EXPECT_EQ(w.keeper->expectedTypes(), std::vector{LockKind::systemSleep});
         EXPECT_TRUE(w.keeper->repair());
       },
       "Vigilix: A", LockKind::systemSleep, Takes{0, 0}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    KeeperWorld world;
    row.act(world);
    const auto live = world.assertions.liveLocks();
    ASSERT_EQ(live.size(), row.held ? 1u : 0u);
    if (row.held) {
      EXPECT_EQ(live[0].lock, (platform::Lock{row.kind, *row.held}));
      EXPECT_EQ(live[0].id, world.keeper->timer().assertionID());
    }
    EXPECT_EQ(world.assertions.liveAtTakes, row.liveAtTakes);
    EXPECT_EQ(world.keeper->releasedOnLastFollow(), row.released);
    world.keeper.reset();
    EXPECT_TRUE(world.assertions.liveLocks().empty()) << "the lock goes with its keeper";
  }
}

}  // namespace
}  // namespace vigilix
