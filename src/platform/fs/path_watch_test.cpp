#include "platform/fs/path_watch.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <fstream>
#include <string_view>
#include <vector>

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
    pollfd ready{prepare_().fd, POLLIN, 0};
    if (::poll(&ready, 1, 0) == 1) dispatch_(ready.revents);
  }

 private:
  Prepare prepare_;
  Dispatch dispatch_;
};

void touch(const fs::path& file) { std::ofstream(file) << "x"; }

TEST(PathWatchTest, SeesItsEntryComeAndGoAndNothingElse) {
  struct Step {
    void (*act)(const fs::path& top);
    bool seen;
  };
  struct Row {
    const char* name;
    const char* folder;  // under the temporary folder, which exists
    const char* entry;   // nullptr: any entry
    std::vector<Step> steps;
  };
  const Row rows[] = {
      {"the entry is created, written and removed",
       "run",
       "guard",
       {{[](const fs::path& top) { touch(top / "run/guard"); }, true},
        {[](const fs::path& top) { touch(top / "run/guard"); }, true},
        {[](const fs::path& top) { fs::remove(top / "run/guard"); }, true}}},
      {"another entry of the folder",
       "run",
       "guard",
       {{[](const fs::path& top) { touch(top / "run/admin"); }, false},
        {[](const fs::path& top) { fs::remove(top / "run/admin"); }, false}}},
      {"an entry renamed into place",
       "run",
       "guard",
       {{[](const fs::path& top) { touch(top / "run/.new"); }, false},
        {[](const fs::path& top) { fs::rename(top / "run/.new", top / "run/guard"); }, true}}},
      {"two missing folders appear one by one, then the entry",
       "run/vigilix/sockets",
       "guard",
       {{[](const fs::path& top) { touch(top / "run/other"); }, false},
        {[](const fs::path& top) { fs::create_directory(top / "run/vigilix"); }, true},
        {[](const fs::path& top) { fs::create_directory(top / "run/vigilix/sockets"); }, true},
        {[](const fs::path& top) { touch(top / "run/vigilix/sockets/admin"); }, false},
        {[](const fs::path& top) { touch(top / "run/vigilix/sockets/guard"); }, true}}},
      {"the folder is removed, then made again",
       "run",
       "guard",
       {{[](const fs::path& top) { fs::remove_all(top / "run"); }, true},
        {[](const fs::path& top) { fs::create_directory(top / "run"); }, true},
        {[](const fs::path& top) { touch(top / "run/guard"); }, true}}},
      {"any entry of the folder",
       "run",
       nullptr,
       {{[](const fs::path& top) { touch(top / "run/a.plist"); }, true},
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
  struct Row {
    const char* name;
    void (*act)(const fs::path& top);
    std::vector<bool> changed;  // for "run" and "etc", asked twice each
  };
  const Row rows[] = {
      {"nothing happened", [](const fs::path&) {}, {false, false, false, false}},
      {"the followed entry of one folder",
       [](const fs::path& top) { touch(top / "run/state"); },
       {true, false, false, false}},
      {"another entry of it",
       [](const fs::path& top) { touch(top / "run/other"); },
       {false, false, false, false}},
      {"one entry of each",
       [](const fs::path& top) {
         touch(top / "run/state");
         fs::create_symlink("zone", top / "etc/localtime");
       },
       {true, false, true, false}},
      {"an entry beside the way down, named as it and more",
       [](const fs::path& top) { fs::create_directory(top.string() + "-aside"); },
       {false, false, false, false}},
      {"an entry beside the way down, named as a part of it",
       [](const fs::path& top) {
         const fs::path part = top.string().substr(0, top.string().size() - 1);
         touch(part);
         fs::remove(part);
       },
       {false, false, false, false}},
      {"the missing folder appears",
       [](const fs::path& top) { fs::create_directory(top / "etc"); },
       {false, false, true, false}},
      {"a folder above both swapped for another that holds both",
       [](const fs::path& top) {
         fs::rename(top, top.string() + "-aside");
         fs::create_directories(top / "run");
         fs::create_directories(top / "etc");
         touch(top / "run/state");
         fs::create_symlink("zone", top / "etc/localtime");
       },
       {true, false, true, false}},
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

}  // namespace
}  // namespace vigilix::platform
