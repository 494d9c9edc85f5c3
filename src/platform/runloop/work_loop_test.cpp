#include "platform/runloop/work_loop.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/runloop/epoll_waiter.h"
#include "platform/runloop/live_clock.h"
#include "platform/runloop/loop_waiter.h"
#include "testing/virtual_clock.h"

namespace vigilix::platform {
namespace {

// The core on its own, driven by hand on a virtual clock.
class WorkLoopTest : public ::testing::Test {
 protected:
  auto record(std::string name) {
    return [this, name] { events.push_back(name); };
  }
  double wall(double fromNow) const {
    return (clock.now() + fromNow).timeIntervalSinceReferenceDate();
  }
  double up(double fromNow) const { return clock.uptime() + fromNow; }
  void drain() {
    while (loop.runNextDue()) {
    }
  }

  vigilix::testing::VirtualClock clock;
  WorkLoop loop{clock};
  std::vector<std::string> events;
};

TEST_F(WorkLoopTest, EntriesOnBothClocksRunByRemainingTimeThenPostingOrder) {
  loop.post(ClockKind::Wall, wall(0.1), kAllModes, record("wall 0.1"));
  loop.post(ClockKind::Uptime, up(0.05), kAllModes, record("up 0.05"));
  // Due together within floating-point noise: posting order decides.
  loop.post(ClockKind::Uptime, up(0.1), kAllModes, record("up 0.1"));
  loop.post(ClockKind::Wall, wall(0.1) + 1e-8, kAllModes, record("wall 0.1 + noise"));
  clock.advance(1);
  drain();
  EXPECT_EQ(events,
            (std::vector<std::string>{"up 0.05", "wall 0.1", "up 0.1", "wall 0.1 + noise"}));
}

TEST_F(WorkLoopTest, NothingRunsBeforeItIsDueAndNextReportsTheWait) {
  loop.post(ClockKind::Uptime, up(2), kAllModes, record("later"));
  EXPECT_FALSE(loop.runNextDue());
  const auto next = loop.next();
  ASSERT_TRUE(next.has_value());
  EXPECT_DOUBLE_EQ(next->remaining, 2);
  clock.advance(2);
  EXPECT_TRUE(loop.runNextDue());
  EXPECT_FALSE(loop.next().has_value());
}

TEST_F(WorkLoopTest, EntriesOutsideTheCurrentModeWaitAndDoNotBlockOthers) {
  loop.post(ClockKind::Uptime, up(0), kDefaultModeBit, record("default"));
  loop.post(ClockKind::Uptime, up(1), kAllModes, record("common"));
  loop.setModeMask(kEventTrackingModeBit);
  clock.advance(1);
  drain();
  EXPECT_EQ(events, std::vector<std::string>{"common"});
  EXPECT_EQ(loop.pendingCount(), 1u);
  loop.setModeMask(kDefaultModeBit);
  drain();
  EXPECT_EQ(events.back(), "default");
}

TEST_F(WorkLoopTest, CancelRemovesOnlyThatEntryAndReportsWhetherItWasPending) {
  const auto a = loop.postNow(record("a"));
  loop.postNow(record("b"));
  EXPECT_TRUE(loop.cancel(a));
  EXPECT_FALSE(loop.cancel(a));
  drain();
  EXPECT_EQ(events, std::vector<std::string>{"b"});
}

// A backlog as large as one flood of bus calls leaves: each entry costs the
// same to post, cancel and take, so it all drains, in order.
TEST_F(WorkLoopTest, ALargeBacklogRunsWholeAndInPostingOrder) {
  constexpr std::size_t kTasks = 100'000;
  struct Row {
    const char* name;
    std::size_t cancelEvery;  // 0: none cancelled
    bool throughRun;          // drained by run() rather than one entry at a time
  };
  const Row rows[] = {
      {"all run, one at a time", 0, false},
      {"all run in the loop's own run", 0, true},
      {"every third cancelled before running", 3, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::size_t> ran;
    std::vector<WorkLoop::Id> ids;
    ids.reserve(kTasks);
    for (std::size_t i = 0; i < kTasks; ++i) {
      ids.push_back(loop.postNow([&ran, i] { ran.push_back(i); }));
    }
    std::vector<std::size_t> expected;
    for (std::size_t i = 0; i < kTasks; ++i) {
      if (row.cancelEvery != 0 && i % row.cancelEvery == 0) {
        EXPECT_TRUE(loop.cancel(ids[i]));
      } else {
        expected.push_back(i);
      }
    }
    if (row.throughRun) {
      loop.postNow([this] { loop.stop(); });
      loop.run();
    } else {
      drain();
    }
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(loop.pendingCount(), 0u);
  }
}

TEST_F(WorkLoopTest, WallEntriesPassedDuringAnIntervalAreTakenWithTheirMissedCallbacks) {
  const Date from = clock.now();
  loop.post(ClockKind::Wall, wall(0), kAllModes, record("due at start"), record("missed start"));
  loop.post(ClockKind::Wall, wall(20), kAllModes, record("20"), record("missed 20"));
  loop.post(ClockKind::Wall, wall(10), kAllModes, record("10"), record("missed 10"));
  loop.post(ClockKind::Wall, wall(15), kAllModes, record("15"));
  loop.post(ClockKind::Uptime, up(10), kAllModes, record("uptime 10"), record("never"));
  loop.post(ClockKind::Wall, wall(30), kAllModes, record("30"), record("missed 30"));
  auto missed = loop.takeWallEntriesDueIn(from, from + 20);
  for (auto& callback : missed) callback();
  EXPECT_EQ(events, (std::vector<std::string>{"missed 10", "missed 20"}));
  EXPECT_EQ(loop.pendingCount(), 3u) << "the start, the uptime entry and the one at 30 stay";
}

TEST_F(WorkLoopTest, DiscardAllAlsoDropsWorkPostedByDestroyedCaptures) {
  // A capture whose destructor posts, as an object releasing itself might.
  struct PostsOnDestruction {
    PostsOnDestruction(WorkLoop* l, std::shared_ptr<int> d) : loop(l), drops(std::move(d)) {}
    WorkLoop* loop;
    std::shared_ptr<int> drops;
    ~PostsOnDestruction() {
      ++*drops;
      loop->postNow([] {});
    }
  };
  auto drops = std::make_shared<int>(0);
  auto capture = std::make_shared<PostsOnDestruction>(&loop, drops);
  loop.postNow([capture] {});
  capture.reset();
  loop.discardAll();
  EXPECT_EQ(*drops, 1);
  EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(WorkLoopTest, StopOutsideRunIsIgnored) {
  EXPECT_FALSE(loop.isRunning());
  loop.stop();
  loop.postNow([this] {
    events.push_back("ran");
    EXPECT_TRUE(loop.isRunning());
    loop.stop();
  });
  loop.run();  // returns only through the stop inside the task
  EXPECT_EQ(events, std::vector<std::string>{"ran"});
}

// Each wait goes to the waiter whole, on the clock it is measured on: an idle
// loop wakes when something is due, not every second.
TEST_F(WorkLoopTest, AWaiterIsAskedForTheWholeWaitOnItsClock) {
  struct RecordingWaiter : LoopWaiter {
    WorkLoop* loop = nullptr;
    std::optional<double> seconds;
    std::optional<double> wallSeconds;
    void wait(std::optional<double> s, std::optional<double> wall) override {
      seconds = s;
      wallSeconds = wall;
      loop->stop();
    }
    void wake() override {}
  };
  struct Row {
    const char* name;
    std::optional<ClockKind> entry;  // due 600 s ahead
    std::optional<double> runFor;
    std::optional<double> seconds;
    std::optional<double> wallSeconds;
  };
  const Row rows[] = {
      {"a wall-clock entry", ClockKind::Wall, std::nullopt, std::nullopt, 600},
      {"an uptime entry", ClockKind::Uptime, std::nullopt, 600, std::nullopt},
      {"nothing due, running until a date", std::nullopt, 30, std::nullopt, 30},
      {"running until a date before the entry", ClockKind::Uptime, 30, 600, 30},
      {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingWaiter waiter;
    WorkLoop waiting(clock, &waiter);
    waiter.loop = &waiting;
    if (row.entry) {
      waiting.post(*row.entry, *row.entry == ClockKind::Wall ? wall(600) : up(600), kAllModes,
                   [] {});
    }
    waiting.run(row.runFor ? std::optional<Date>(clock.now() + *row.runFor) : std::nullopt);
    EXPECT_EQ(waiter.seconds, row.seconds);
    EXPECT_EQ(waiter.wallSeconds, row.wallSeconds);
  }
}

// Work that the waiter's own callbacks post before it sleeps ends that sleep, as work from any
// other thread does: otherwise it would wait for whatever woke the loop next.
TEST_F(WorkLoopTest, WorkPostedFromTheWaitersOwnCallbackEndsTheWait) {
  EpollWaiter waiter(clock);
  WorkLoop waiting(clock, &waiter);
  waiting.post(ClockKind::Uptime, up(3600), kAllModes, record("an hour ahead"));
  // At the second wait: the first ends at once on the wakes that making the loop left.
  int prepared = 0;
  const SourceHandle source = waiter.add(
      [&] {
        if (++prepared == 2) {
          waiting.postNow([&] {
            events.push_back("ran");
            waiting.stop();
          });
        }
        return DescriptorInterest{};
      },
      [](short) {});
  // Stops a loop left asleep, so that the fault fails the test rather than hangs it.
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false;
  std::thread watchdog([&] {
    std::unique_lock lock(mutex);
    if (!done.wait_for(lock, std::chrono::seconds(30), [&] { return finished; })) waiting.stop();
  });
  waiting.run();
  {
    std::lock_guard lock(mutex);
    finished = true;
  }
  done.notify_all();
  watchdog.join();
  EXPECT_EQ(events, std::vector<std::string>{"ran"});
}

// A wait lasts as long as the entries due meanwhile allow, so that entries a little apart run in
// one wake-up; none is run before it is due nor later than its slack.
TEST_F(WorkLoopTest, AWaitEndsWhenEntriesALittleApartAreAllDue) {
  struct RecordingWaiter : LoopWaiter {
    WorkLoop* loop = nullptr;
    std::optional<double> seconds;
    void wait(std::optional<double> s, std::optional<double>) override {
      seconds = s;
      loop->stop();
    }
    void wake() override {}
  };
  struct Entry {
    double due;  // seconds ahead, on the uptime clock
    double slack;
  };
  struct Row {
    const char* name;
    std::vector<Entry> entries;
    double seconds;
  };
  const Row rows[] = {
      {"none has slack", {{60, 0}, {60.03, 0}}, 60},
      {"the first waits for the second", {{60, 0.05}, {60.03, 0}}, 60.03},
      {"the first waits as long as its slack", {{60, 0.05}, {60.3, 0}}, 60.05},
      {"the second's slack does not delay the first", {{60, 0}, {60.03, 1}}, 60},
      {"the earliest end of all that fall due", {{60, 1}, {60.2, 0.1}, {60.5, 0}}, 60.3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingWaiter waiter;
    WorkLoop waiting(clock, &waiter);
    waiter.loop = &waiting;
    for (const Entry& entry : row.entries) {
      waiting.post(
          ClockKind::Uptime, up(entry.due), kAllModes, [] {}, {}, entry.slack);
    }
    waiting.run(std::nullopt);
    ASSERT_TRUE(waiter.seconds.has_value());
    EXPECT_NEAR(*waiter.seconds, row.seconds, 1e-9);
  }
}

// The waiter keeps its registrations between waits, yet each source hears of the descriptor it
// names at this wait only, and a ready one it is not told of does not end wait after wait.
TEST(EpollWaiterTest, EachSourceHearsOfWhatItNamesAtThisWait) {
  struct World {
    EpollWaiter waiter{LiveClock::shared()};
    std::vector<std::string> log;
    std::vector<int> open;
    ~World() {
      for (int fd : open) ::close(fd);
    }
    // Two connected ends, each writable, readable once the other wrote.
    std::array<int, 2> pair() {
      std::array<int, 2> ends{-1, -1};
      EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends.data()),
                0);
      open.insert(open.end(), ends.begin(), ends.end());
      return ends;
    }
    SourceHandle source(std::string name, const DescriptorInterest& interest,
                        std::function<void()> then = {}) {
      return waiter.add([&interest] { return interest; },
                        [=, this](short revents) {
                          log.push_back(name + (revents & POLLIN ? " in" : "") +
                                        (revents & POLLOUT ? " out" : ""));
                          if (then) then();
                        });
    }
    void waitNow() { waiter.wait(0.0, std::nullopt); }
    // Until a deadline shortly ahead: many waits when a ready descriptor keeps ending them.
    void waitOut() {
      bool due = false;
      const double at = LiveClock::shared().uptime() + 0.1;
      const SourceHandle deadline = waiter.add(
          [at] {
            return DescriptorInterest{-1, 0, at};
          },
          [&](short) { due = true; });
      int waits = 0;
      for (; !due && waits < 50; ++waits) waiter.wait(std::nullopt, std::nullopt);
      log.push_back(waits <= 2 ? "few waits" : std::to_string(waits) + " waits");
    }
  };
  struct Row {
    const char* name;
    std::function<void(World&)> script;
    std::vector<std::string> log;
  };
  const Row rows[] = {
      {"a number closed and taken by a new source, the old file open and ready elsewhere",
       [](World& w) {
         const auto [number, oldPeer] = w.pair();
         const DescriptorInterest interest{number, POLLIN, std::nullopt};
         SourceHandle old = w.source("old", interest);
         w.waitNow();
         w.open.push_back(::dup(number));
         old.reset();
         const auto [fresh, freshPeer] = w.pair();
         ASSERT_EQ(::dup3(fresh, number, O_CLOEXEC), number);
         char byte = 0;
         const SourceHandle taker =
             w.source("new", interest, [&, fd = number] { EXPECT_EQ(::read(fd, &byte, 1), 1); });
         EXPECT_EQ(::write(oldPeer, "x", 1), 1);
         EXPECT_EQ(::write(freshPeer, "x", 1), 1);
         w.waitOut();
       },
       {"new in", "few waits"}},
      {"an interest that changes between waits, readable from the fourth on",
       [](World& w) {
         const auto [end, peer] = w.pair();
         DescriptorInterest interest;
         const SourceHandle source = w.source("s", interest);
         for (const int events : {POLLIN, POLLOUT, POLLIN, 0, POLLIN, POLLOUT, POLLOUT}) {
           EXPECT_TRUE(events != 0 || ::write(peer, "x", 1) == 1);
           interest = {events != 0 ? end : -1, static_cast<short>(events), std::nullopt};
           w.waitNow();
         }
       },
       {"s out", "s in", "s out", "s out"}},
      {"two sources on one descriptor, then the first gone",
       [](World& w) {
         const auto [end, peer] = w.pair();
         EXPECT_EQ(::write(peer, "x", 1), 1);
         const DescriptorInterest interest{end, POLLIN, std::nullopt};
         SourceHandle first = w.source("first", interest);
         const SourceHandle second = w.source("second", interest);
         w.waitNow();
         w.waitNow();
         first.reset();
         w.waitNow();
       },
       {"first in", "second in", "first in", "second in", "second in"}},
      {"a wait nested in the call of a source whose descriptor stays ready",
       [](World& w) {
         const auto [end, peer] = w.pair();
         EXPECT_EQ(::write(peer, "x", 1), 1);
         const DescriptorInterest interest{end, POLLIN, std::nullopt};
         int calls = 0;
         const SourceHandle source = w.source("ready", interest, [&] {
           if (++calls == 1) w.waitOut();
         });
         w.waitNow();
       },
       {"ready in", "few waits"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    World world;
    row.script(world);
    EXPECT_EQ(world.log, row.log);
  }
}

}  // namespace
}  // namespace vigilix::platform
