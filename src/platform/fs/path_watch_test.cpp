#include "platform/fs/path_watch.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <fstream>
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

}  // namespace
}  // namespace vigilix::platform
