#include "platform/system/clock_change_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "platform/notifications/notification_center.h"
#include "platform/system/clock_change_monitor.h"
#include "testing/test_platform.h"

namespace vigilix::platform {
namespace {

TEST(ClockChangeFilterTest, OnlyAJumpBeyondTheTimeThatPassedIsAChangeAndSetsAreGatheredForASecond) {
  struct Row {
    const char* name;
    std::function<void(testing::TestPlatform&, ClockChangeFilter&)> sets;
    int noticesAtOnce;
    int noticesAfterASecond;
  };
  const auto set = [](double by) {
    return [by](testing::TestPlatform& platform, ClockChangeFilter& filter) {
      platform.setNow(platform.now() + by);
      filter.clockWasSet();
    };
  };
  const Row rows[] = {
      {"within the tolerance", set(0.9), 0, 0},
      {"an hour ahead", set(3600), 1, 1},
      {"a day back", set(-86400), 1, 1},
      {"a sleep moves continuous time too",
       [](auto& platform, auto& filter) {
         platform.sleepFor(3600);
         filter.clockWasSet();
       },
       0, 0},
      {"small sets that add up",
       [&](auto& platform, auto& filter) {
         for (int step = 0; step < 3; ++step) {
           set(0.4)(platform, filter);
           platform.advance(1.5);
         }
       },
       1, 1},
      {"a set within the gathering second waits for its end",
       [&](auto& platform, auto& filter) {
         set(3600)(platform, filter);
         platform.advance(0.5);
         set(-7200)(platform, filter);
       },
       1, 2},
      {"a set undone within the gathering second is none",
       [&](auto& platform, auto& filter) {
         set(0)(platform, filter);
         set(3600)(platform, filter);
         set(-3600)(platform, filter);
       },
       0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::TestPlatform platform;
    int notices = 0;
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        kSystemClockDidChangeNotification, nullptr, nullptr,
        [&notices](const Notification&) { ++notices; });
    ClockChangeFilter filter(Clock::current(), DispatchQueue::main());
    row.sets(platform, filter);
    EXPECT_EQ(notices, row.noticesAtOnce);
    platform.advance(ClockChangeFilter::kGatheringSeconds);
    EXPECT_EQ(notices, row.noticesAfterASecond);
    // Without further sets the gathering ends, and with it the filter's timer.
    platform.advance(ClockChangeFilter::kLongestGatheringSeconds);
    EXPECT_FALSE(filter.gathering());
    EXPECT_EQ(platform.scheduler().pendingCount(), 0u);
  }
}

// Sets of ±50 ms ten times a second, reported as the monitor reports them: not while the filter
// gathers, and at once when it stops; one real jump at `jumpAt`.
TEST(ClockChangeFilterTest, AStormOfSmallSetsCostsAFewLooksAMinuteAndARealChangeIsStillSeen) {
  struct Row {
    const char* name;
    double stormSeconds;
    double jumpAt;  // seconds from the start
    double jump;
    int mostLooksInTheMinuteBefore;  // the jump
    double noticedWithin;
  };
  constexpr double kTick = 0.1;
  const Row rows[] = {
      {"an hour back two minutes into a storm", 180, 120, -3600, 4,
       ClockChangeFilter::kLongestGatheringSeconds},
      {"an hour ahead just as a storm starts", 120, 0.05, 3600, 1,
       ClockChangeFilter::kGatheringSeconds},
      {"a minute back after the storm ended", 60, 90, -60, 3, kTick},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::TestPlatform platform;
    const double start = platform.uptime();
    std::optional<double> noticedAt;
    const auto observer = NotificationCenter::defaultCenter().addObserver(
        kSystemClockDidChangeNotification, nullptr, nullptr,
        [&](const Notification&) { noticedAt = platform.uptime() - start; });
    ClockChangeFilter filter(Clock::current(), DispatchQueue::main());
    const double end = std::max(row.stormSeconds, row.jumpAt + 30);
    const int ticks = static_cast<int>(std::lround(end / kTick));
    bool unread = false;
    bool jumped = false;
    int looksInTheMinuteBefore = 0;
    for (int tick = 0; tick < ticks; ++tick) {
      const double at = tick * kTick;
      if (at < row.stormSeconds) {
        platform.setNow(platform.now() + (tick % 2 == 0 ? 0.05 : -0.05));
        unread = true;
      }
      if (!jumped && at >= row.jumpAt) {
        platform.setNow(platform.now() + row.jump);
        jumped = unread = true;
      }
      if (unread && !filter.gathering()) {
        unread = false;
        filter.clockWasSet();
        if (!jumped && at >= row.jumpAt - 60) ++looksInTheMinuteBefore;
      }
      platform.advance(kTick);
    }
    EXPECT_LE(looksInTheMinuteBefore, row.mostLooksInTheMinuteBefore);
    ASSERT_TRUE(noticedAt.has_value());
    EXPECT_LE(*noticedAt - row.jumpAt, row.noticedWithin + kTick);
  }
}

}  // namespace
}  // namespace vigilix::platform
