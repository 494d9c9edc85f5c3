#include "platform/fs/path_watch.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iostream>
#include <string_view>
#include <vector>

#include "testing/scoped_environment.h"
#include "testing/temporary_folder.h"

namespace vigilix::platform {
namespace {

namespace fs = std::filesystem;

// Hands each readiness over when the test says so: the kernel queues an event before the
// call that caused it returns, so no waiting is needed to see it or its absence.
class ManualSources final : public DescriptorSources {
 public:
  SourceHandle add(Prepare prepare, Dispatch dispatch) override {
    prepare_ = std::move(prepare);
    dispatch_ = std::move(dispatch);
    return nullptr;
  }
  void deliver() {
    const DescriptorInterest interest = prepare_();
    pollfd ready{interest.fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) == 1) {
      dispatch_(ready.revents);
    } else if (interest.deadline && *interest.deadline <= uptime()) {
      dispatch_(0);
    }
  }
  static double uptime() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
  }

 private:
  Prepare prepare_;
  Dispatch dispatch_;
};

void touch(const fs::path& file) { std::ofstream(file) << "x"; }
void append(const fs::path& file) { std::ofstream(file, std::ios::app) << "y"; }

// This process's inotify descriptors.
std::vector<int> inotifyDescriptors() {
  std::vector<int> found;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) == "anon_inode:inotify") {
      found.push_back(std::stoi(entry.path().filename().string()));
    }
  }
  return found;
}

TEST(PathWatchTest, SeesItsEntryComeAndGoAndNothingElse) {
  struct Step {
    void (*act)(const fs::path& top);
    bool seen;
  };
  using Steps = std::vector<Step>;
  struct Row {
    const char* name;
    const char* folder;  // under the temporary folder, which exists
    const char* entry;   // nullptr: any entry
    Steps steps;
  };
  const Row rows[] = {
      {"the entry is created, written and removed", "run", "guard",
       Steps{{[](const fs::path& top) { touch(top / "run/guard"); }, true},
             {[](const fs::path& top) { touch(top / "run/guard"); }, true},
             {[](const fs::path& top) { fs::remove(top / "run/guard"); }, true}}},
      {"another entry of the folder", "run", "guard",
       Steps{{[](const fs::path& top) { touch(top / "run/admin"); }, false},
             {[](const fs::path& top) { fs::remove(top / "run/admin"); }, false}}},
      {"an entry renamed into place", "run", "guard",
       Steps{{[](const fs::path& top) { touch(top / "run/.new"); }, false},
             {[](const fs::path& top) { fs::rename(top / "run/.new", top / "run/guard"); }, true}}},
      {"two missing folders appear one by one, then the entry", "run/vigilix/sockets", "guard",
       Steps{{[](const fs::path& top) { touch(top / "run/other"); }, false},
             {[](const fs::path& top) { fs::create_directory(top / "run/vigilix"); }, true},
             {[](const fs::path& top) { fs::create_directory(top / "run/vigilix/sockets"); }, true},
             {[](const fs::path& top) { touch(top / "run/vigilix/sockets/admin"); }, false},
             {[](const fs::path& top) { touch(top / "run/vigilix/sockets/guard"); }, true}}},
      {"the folder is removed, then made again", "run", "guard",
       Steps{{[](const fs::path& top) { fs::remove_all(top / "run"); }, true},
             {[](const fs::path& top) { fs::create_directory(top / "run"); }, true},
             {[](const fs::path& top) { touch(top / "run/guard"); }, true}}},
      {"any entry of the folder", "run", nullptr,
       Steps{{[](const fs::path& top) { touch(top / "run/a.plist"); }, true},
             {[](const fs::path& top) { fs::create_directory(top / "run/user"); }, true}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path top = testing::makeTemporaryFolder("path-watch");
    fs::create_directory(top / "run");
    ManualSources sources;
    int changes = 0;
    auto watch = watchPath(
        top / row.folder, row.entry ? std::optional<std::string>(row.entry) : std::nullopt,
        [&changes] { ++changes; }, sources);
    ASSERT_TRUE(watch.has_value());
    for (std::size_t index = 0; index < row.steps.size(); ++index) {
      SCOPED_TRACE(index);
      const int before = changes;
      row.steps[index].act(top);
      sources.deliver();
      EXPECT_EQ(changes - before, row.steps[index].seen ? 1 : 0);
    }
    fs::remove_all(top);
  }
}

// Asked rather than woken: each folder answers for its own entries, once per change.
TEST(PathWatchTest, ChangesAskedForAnswerEachFolderOnce) {
  using Changed = std::vector<bool>;
  struct Row {
    const char* name;
    void (*act)(const fs::path& top);
    Changed changed;  // for "run" and "etc", asked twice each
  };
  const Row rows[] = {
      {"nothing happened", [](const fs::path&) {}, Changed{false, false, false, false}},
      {"the followed entry of one folder", [](const fs::path& top) { touch(top / "run/state"); },
       Changed{true, false, false, false}},
      {"another entry of it", [](const fs::path& top) { touch(top / "run/other"); },
       Changed{false, false, false, false}},
      {"one entry of each",
       [](const fs::path& top) {
         touch(top / "run/state");
         fs::create_symlink("zone", top / "etc/localtime");
       },
       Changed{true, false, true, false}},
      {"an entry beside the way down, named as it and more",
       [](const fs::path& top) { fs::create_directory(top.string() + "-aside"); },
       Changed{false, false, false, false}},
      {"an entry beside the way down, named as a part of it",
       [](const fs::path& top) {
         const fs::path part = top.string().substr(0, top.string().size() - 1);
         touch(part);
         fs::remove(part);
       },
       Changed{false, false, false, false}},
      {"the missing folder appears", [](const fs::path& top) { fs::create_directory(top / "etc"); },
       Changed{false, false, true, false}},
      {"a folder above both swapped for another that holds both",
       [](const fs::path& top) {
         fs::rename(top, top.string() + "-aside");
         fs::create_directories(top / "run");
         fs::create_directories(top / "etc");
         touch(top / "run/state");
         fs::create_symlink("zone", top / "etc/localtime");
       },
       Changed{true, false, true, false}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path top = testing::makeTemporaryFolder("path-changes");
    fs::create_directory(top / "run");
    if (std::string_view(row.name) != "the missing folder appears")
      fs::create_directory(top / "etc");
    auto changes = PathChanges::follow({{top / "run", {"state"}}, {top / "etc", {"localtime"}}});
    ASSERT_TRUE(changes.has_value());
    row.act(top);
    const std::vector<bool> seen{changes->changed(0), changes->changed(0), changes->changed(1),
                                 changes->changed(1)};
    EXPECT_EQ(seen, row.changed);
    fs::remove_all(top);
    fs::remove_all(top.string() + "-aside");
  }
}

// Every follower asked on demand shares the process's one instance, and a folder one of them
// followed by its entries reports only what the others still want once it went.
TEST(PathWatchTest, FollowersShareOneInstanceThatReportsOnlyWhatTheyWant) {
  struct Row {
    const char* name;
    bool entriesFollowed;  // the top folder's own entries followed by another until the act
    void (*act)(const fs::path& top);
    bool woken;    // the instance has something to read
    bool changed;  // for the file below
  };
  const Row rows[] = {
      {"an entry of a folder on the way, while another follows it", true,
       [](const fs::path& top) { touch(top / "other"); }, true, false},
      {"an entry of a folder on the way, once no one follows it", false,
       [](const fs::path& top) { touch(top / "other"); }, false, false},
      {"the file, once the other went", false,
       [](const fs::path& top) { append(top / "linked/run/state"); }, true, true},
      {"a link on the way pointed elsewhere", false,
       [](const fs::path& top) {
         fs::create_directories(top / "elsewhere/run");
         fs::create_symlink("elsewhere", top / "next");
         fs::rename(top / "next", top / "linked");
       },
       true, true},
      {"a folder on the way renamed", false,
       [](const fs::path& top) { fs::rename(top, top.string() + "-aside"); }, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path top = testing::makeTemporaryFolder("path-share");
    fs::create_directories(top / "real/run");
    fs::create_symlink("real", top / "linked");
    touch(top / "linked/run/state");
    auto changes = PathChanges::follow({{top / "linked/run", {"state"}}});
    auto others = PathChanges::follow({{top, {}}, {top / "linked/run", {"lock"}}});
    ASSERT_TRUE(changes && others);
    const std::vector<int> instances = inotifyDescriptors();
    ASSERT_EQ(instances.size(), 1U);
    if (!row.entriesFollowed) {
      others.reset();
      changes->changed(0);  // the folder's watch made again, without the entries
    }
    row.act(top);
    pollfd ready{instances.front(), POLLIN, 0};
    EXPECT_EQ(::poll(&ready, 1, 0), row.woken ? 1 : 0);
    EXPECT_EQ(changes->changed(0), row.changed);
    changes.reset();
    others.reset();
    EXPECT_TRUE(inotifyDescriptors().empty());
    fs::remove_all(top);
    fs::remove_all(top.string() + "-aside");
  }
}

// Where inotify cannot be had (here: a user namespace allowed none), followers of a loop look
// at the files on a timer, and followers asked on demand answer none, so their callers read
// the files every time. Where it can be had, they must not answer none.
TEST(PathWatchTest, WithoutInotifyFollowersLookOnATimer) {
  const fs::path top = testing::makeTemporaryFolder("path-look");
  if (!PathChanges::follow({{top, {"state"}}})) {
    EXPECT_EQ(::inotify_init1(IN_CLOEXEC), -1) << "inotify could be had";
  }
  struct Row {
    const char* name;
    const char* entry;  // nullptr: the whole folder
    void (*act)(const fs::path& run);
    bool seen;
  };
  const Row rows[] = {
      {"the entry written in place", "state", [](const fs::path& run) { append(run / "state"); },
       true},
      {"the entry replaced by a rename", "state",
       [](const fs::path& run) {
         touch(run / ".new");
         fs::rename(run / ".new", run / "state");
       },
       true},
      {"another entry", "state", [](const fs::path& run) { touch(run / "other"); }, false},
      {"the folder removed", "state", [](const fs::path& run) { fs::remove_all(run); }, true},
      {"an entry of a whole folder written in place", nullptr,
       [](const fs::path& run) { append(run / "state"); }, true},
  };
  const pid_t child = ::fork();
  if (child == 0) {
    // A namespace of its own, whose count of instances allows none.
    std::ofstream none;
    if (::unshare(CLONE_NEWUSER) == 0) none.open("/proc/sys/user/max_inotify_instances");
    none << 0 << std::flush;
    if (!none || ::inotify_init1(IN_CLOEXEC) != -1 || PathChanges::follow({{top, {"state"}}})) {
      std::cerr << "inotify is still there\n";
      ::_exit(2);
    }
    const testing::ScopedEnvironment look("VIGILIX_TEST_FILE_LOOK", "0.05");
    int failed = 0;
    for (const Row& row : rows) {
      const fs::path run = top / row.name;
      fs::create_directories(run);
      touch(run / "state");
      ManualSources sources;
      int changes = 0;
      auto watch = watchPath(
          run, row.entry ? std::optional<std::string>(row.entry) : std::nullopt,
          [&changes] { ++changes; }, sources);
      row.act(run);
      // Two looks are due within the first 0.1 s; what they did not see, no later one does.
      for (const double until = ManualSources::uptime() + (row.seen ? 20 : 0.2);
           changes == 0 && ManualSources::uptime() < until;) {
        ::usleep(10'000);
        sources.deliver();
      }
      if (!watch || changes != (row.seen ? 1 : 0)) {
        std::cerr << row.name << ": " << changes << " changes\n";
        ++failed;
      }
    }
    ::_exit(failed == 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  fs::remove_all(top);
}

}  // namespace
}  // namespace vigilix::platform
