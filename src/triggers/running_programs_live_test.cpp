// Programs as people start them, read through the real /proc: the table read holds only links
// to the test's own children's folders, never the machine's other processes.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/locale/calendar.h"
#include "platform/system/running_applications.h"
#include "testing/fake_proc_tree.h"
#include "testing/scoped_environment.h"
#include "triggers/live_system_sampler.h"
#include "triggers/trigger_engine.h"

namespace vigilix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// `argv` (a bare program is one of /usr/bin) run in `folder` as `user`, with "env" looking in
// /usr/bin and /bin; ended with its process group, a script's children too.
struct Child {
  Child(std::vector<std::string> argv, const fs::path& folder, std::optional<uid_t> user) {
    const std::string program = argv[0].contains('/') ? argv[0] : "/usr/bin/" + argv[0];
    std::vector<char*> arguments;
    for (std::string& argument : argv) arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    char path[] = "PATH=/usr/bin:/bin";
    char* environment[] = {path, nullptr};
    pid = ::fork();
    if (pid != 0) return;
    ::setpgid(0, 0);
    if (::chdir(folder.c_str()) != 0 ||
        (user && (::setgroups(0, nullptr) != 0 || ::setresgid(*user, *user, *user) != 0 ||
                  ::setresuid(*user, *user, *user) != 0))) {
      ::_exit(126);
    }
    ::execve(program.c_str(), arguments.data(), environment);
    ::_exit(127);
  }
  ~Child() {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
  pid_t pid = -1;
};

// Each row starts one program as a person would and waits for its name to settle.
TEST(RunningProgramsLiveTest, ProgramsAreKnownByWhatTheyRunHoweverStartedAndOnlyTheirUsersOwn) {
  // Where another user can reach the programs: under /tmp, whatever TMPDIR says.
  const testing::ScopedEnvironment sharedTemporaries("TMPDIR", "/tmp");
  testing::FakeProcTree tree;
  const fs::path apps = tree.pathFor("apps"), bin = tree.pathFor("bin");
  fs::create_directories(apps);
  fs::create_directories(bin);
  fs::create_directories(tree.pathFor("proc"));
  // Another user's program runs from here too.
  fs::permissions(tree.root(), fs::perms::others_exec, fs::perm_options::add);
  fs::permissions(bin, fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
  const auto entry = [&](const std::string& id, const std::string& keys) {
    std::ofstream(apps / (id + ".desktop")) << "[Desktop Entry]\nType=Application\n" << keys;
  };
  const auto file = [&](const std::string& name, const std::string& text) {
    std::ofstream(bin / name) << text;
    fs::permissions(bin / name, fs::perms::all);
    return (bin / name).string();
  };
  const auto copy = [&](const std::string& name) {
    fs::copy_file("/bin/sleep", bin / name);
    return (bin / name).string();
  };
  const std::string python = fs::canonical("/usr/bin/python3").filename().string();
  struct Row {
    const char* name;
    std::function<std::vector<std::string>()> start;  // writes its entry, gives its command
    std::string identifier;
    bool regular;                 // the app list names it
    std::optional<uid_t> user{};  // none: the test's
  };
  const Row rows[] = {
      {"a python script started through env from its entry",
       [&] {
         entry("envtool", "Name=Env Tool\nExec=envtool %F\n");
         return std::vector{
             file("envtool", "#!/usr/bin/env python3\nimport time\ntime.sleep(600)")};
       },
       "envtool", true},
      {"python3 and a script typed in a terminal",
       [&] {
         entry("org.example.Train", "Name=Trainer\nExec=python3 /opt/train/train.py\n");
         file("train.py", "import time\ntime.sleep(600)\n");
         return std::vector<std::string>{"python3", "-u", "train.py"};
       },
       "train.py", true},
      {"java and an archive",
       [&] {
         entry("org.example.Ledger", "Name=Ledger\nExec=java -Xmx1g -jar /opt/ledger.jar\n");
         return std::vector<std::string>{VIGILIX_JAVA_STAND_IN, "-Xmx1g", "-jar", "ledger.jar"};
       },
       "ledger.jar", true},
      {"a windowless helper of an interpreter whose entry is shown",
       [&] {
         entry(python, "Name=Python\nExec=/usr/bin/" + python + "\nTerminal=true\n");
         return std::vector<std::string>{"python3", "-c", "import time; time.sleep(600)"};
       },
       python, false},
      {"a program whose entry no menu shows",
       [&] {
         entry("panel-desktop-handler",
               "Name=Create Launcher on the panel\nExec=xfce4-panel --add=launcher %u\n"
               "NoDisplay=true\n");
         return std::vector<std::string>{copy("xfce4-panel"), "600"};
       },
       "xfce4-panel", false},
      {"another user's program named as a rule names one",
       [&] {
         entry("zoom", "Name=Zoom\nExec=zoom %U\n");
         return std::vector<std::string>{copy("zoom"), "600"};
       },
       "zoom", false, 65534},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Only root starts another user's process.
    if (row.user && ::geteuid() != 0) continue;
    const Child child(row.start(), bin, row.user);
    const fs::path shown = tree.pathFor("proc/" + std::to_string(child.pid));
    fs::create_directory_symlink("/proc/" + std::to_string(child.pid), shown);
    TriggerConfiguration rule;
    rule.isEnabled = true;
    rule.appBundleIdentifiers = {row.identifier};
    const platform::Calendar utc(platform::TimeZone::utc(), platform::Locale("en_US"));
    SystemSources sources;
    sources.applications =
        std::make_shared<platform::LiveRunningApplications>(tree.root(), std::vector{apps});
    const auto keepsAwake = [&] {
      const auto sample = LiveSystemSampler(sources).sample({.applications = true});
      return TriggerEngine(rule, utc).evaluate(sample).shouldKeepAwake;
    };
    platform::RunningApplication found;
    std::error_code error;
    // Judged once the program (after "env", after the fork, after a launcher runs itself again)
    // runs as its user would see it: a look in the middle of an exec sees no program at all.
    for (const auto deadline = std::chrono::steady_clock::now() + 15s;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
      if (row.user) {
        if (fs::read_symlink(shown / "exe", error) == bin / "zoom") break;
        continue;
      }
      for (const auto& application :
           platform::LiveRunningApplications(tree.root(), {apps}).runningApplications()) {
        if (application.processIdentifier == child.pid) found = application;
      }
      if (found.bundleIdentifier == row.identifier && keepsAwake()) break;
    }
    if (row.user) {
      // Runs as the other user (whose way to the copy must be open), not ended before.
      ASSERT_EQ(fs::read_symlink(shown / "exe", error), bin / "zoom");
    } else {
      EXPECT_EQ(found.bundleIdentifier, row.identifier);
      EXPECT_EQ(found.isRegular, row.regular) << found.localizedName;
    }
    EXPECT_EQ(keepsAwake(), !row.user);
    fs::remove(shown);
  }
}

}  // namespace
}  // namespace vigilix
