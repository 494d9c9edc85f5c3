// Programs as people start them, read through the real /proc: the table read holds only the
// test's own children (links to their /proc folders), never the machine's other processes.
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/locale/calendar.h"
#include "platform/system/running_applications.h"
#include "testing/fake_proc_tree.h"
#include "triggers/live_system_sampler.h"
#include "triggers/trigger_engine.h"

namespace vigilix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A child in a process group of its own, ended with its group: a script's own children too.
class Child {
 public:
  // Runs `argv` (a bare first element is one of /usr/bin) in `folder`, as `user` if given, with
  // /usr/bin and /bin the places "env" looks in.
  Child(std::vector<std::string> argv, const fs::path& folder,
        std::optional<uid_t> user = std::nullopt) {
    const std::string program =
        argv.front().find('/') == std::string::npos ? "/usr/bin/" + argv.front() : argv.front();
    std::vector<char*> arguments;
    for (std::string& argument : argv) arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    char path[] = "PATH=/usr/bin:/bin";
    char* environment[] = {path, nullptr};
    pid_ = ::fork();
    if (pid_ != 0) return;
    ::setpgid(0, 0);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    if (user && (::setgroups(0, nullptr) != 0 || ::setresgid(*user, *user, *user) != 0 ||
                 ::setresuid(*user, *user, *user) != 0)) {
      ::_exit(126);
    }
    ::execve(program.c_str(), arguments.data(), environment);
    ::_exit(127);
  }
  ~Child() {
    if (pid_ <= 0) return;
    ::kill(-pid_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

class RunningProgramsLiveTest : public ::testing::Test {
 protected:
  RunningProgramsLiveTest() {
    fs::create_directories(tree.pathFor("proc"));
    fs::create_directories(apps());
    fs::create_directories(bin());
    // Others' programs run from here as well.
    fs::permissions(tree.root(), fs::perms::owner_all | fs::perms::group_exec |
                                     fs::perms::others_exec | fs::perms::group_read |
                                     fs::perms::others_read);
    fs::permissions(bin(), fs::perms::owner_all | fs::perms::others_exec | fs::perms::others_read);
  }
  fs::path apps() const { return tree.pathFor("apps"); }
  fs::path bin() const { return tree.pathFor("bin"); }

  void entry(const std::string& id, const std::string& keys) const {
    std::ofstream(apps() / (id + ".desktop")) << "[Desktop Entry]\nType=Application\n" << keys;
  }
  fs::path script(const std::string& name, const std::string& text) const {
    const fs::path path = bin() / name;
    std::ofstream(path) << text;
    fs::permissions(path, fs::perms::owner_all | fs::perms::others_exec | fs::perms::others_read);
    return path;
  }
  fs::path copyOf(const fs::path& program, const std::string& name) const {
    fs::copy_file(program, bin() / name);
    return bin() / name;
  }
  // The child's /proc folder, the only one the readers see.
  void show(const Child& child) const {
    fs::create_directory_symlink("/proc/" + std::to_string(child.pid()), shown(child));
  }
  fs::path shown(const Child& child) const {
    return tree.pathFor("proc/" + std::to_string(child.pid()));
  }

  platform::LiveRunningApplications reader() const {
    return platform::LiveRunningApplications(tree.root(), {apps()});
  }
  // The running applications once `settled` holds for the child's entry, or at the deadline.
  std::optional<platform::RunningApplication> listed(
      const Child& child,
      const std::function<bool(const std::optional<platform::RunningApplication>&)>& settled) {
    std::optional<platform::RunningApplication> found;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    do {
      found.reset();
      for (auto& application : reader().runningApplications()) {
        if (application.processIdentifier == child.pid()) found = application;
      }
      if (settled(found)) break;
      std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return found;
  }
  // Whether a trigger on `identifier` keeps the computer awake with the machine as it stands.
  bool triggerMatches(const std::string& identifier) const {
    SystemSources sources;
    sources.applications = std::make_shared<platform::LiveRunningApplications>(
        tree.root(), std::vector<fs::path>{apps()});
    LiveSystemSampler sampler(sources);
    SampleInputs inputs;
    inputs.applications = true;
    TriggerConfiguration configuration;
    configuration.isEnabled = true;
    configuration.appBundleIdentifiers = {identifier};
    TriggerEngine engine(configuration,
                         platform::Calendar(platform::TimeZone::utc(), platform::Locale("en_US")));
    return engine.evaluate(sampler.sample(inputs)).shouldKeepAwake;
  }

  testing::FakeProcTree tree;
};

// Each row starts one program as a person would and waits for its name to settle.
TEST_F(RunningProgramsLiveTest, ProgramsAreKnownByWhatTheyRunHoweverStarted) {
  struct Row {
    const char* name;
    std::function<std::vector<std::string>()> start;  // its entries written, the command
    std::optional<std::string> identifier;  // none: an interpreter's own name, which varies
    bool regular;                           // the app list names it
  };
  const Row rows[] = {
      {"a python script started through env, from its desktop entry",
       [&] {
         entry("envtool", "Name=Env Tool\nExec=envtool %F\n");
         return std::vector<std::string>{script("envtool",
                                                "#!/usr/bin/env python3\nimport time\n"
                                                "time.sleep(600)\n")
                                             .string()};
       },
       "envtool", true},
      {"a shell script started through env",
       [&] {
         entry("nightly-sync", "Name=Nightly Sync\nExec=nightly-sync\n");
         return std::vector<std::string>{
             script("nightly-sync", "#!/usr/bin/env bash\nsleep 600 &\nwait\n").string()};
       },
       "nightly-sync", true},
      {"python3 and a script typed in a terminal",
       [&] {
         entry("org.example.Train", "Name=Trainer\nExec=python3 /opt/train/train.py\n");
         script("train.py", "import time\ntime.sleep(600)\n");
         return std::vector<std::string>{"python3", "-u", "train.py"};
       },
       "train.py", true},
      {"java and an archive",
       [&] {
         entry("org.example.Ledger", "Name=Ledger\nExec=java -Xmx1g -jar /opt/ledger.jar\n");
         return std::vector<std::string>{VIGILIX_JAVA_STAND_IN, "-Xmx1g", "-jar", "ledger.jar"};
       },
       "ledger.jar", true},
      {"a windowless interpreter helper, its interpreter's entry shown",
       [&] {
         // Debian's entry of the interpreter, named as the executable is.
         const std::string python = fs::canonical("/usr/bin/python3").filename().string();
         entry(python, "Name=Python\nExec=/usr/bin/" + python + "\nTerminal=true\n");
         return std::vector<std::string>{"python3", "-c", "import time; time.sleep(600)"};
       },
       std::nullopt, false},
      {"a program whose entry no menu shows",
       [&] {
         entry("panel-desktop-handler",
               "Name=Create Launcher on the panel\nExec=xfce4-panel --add=launcher %u\n"
               "NoDisplay=true\n");
         return std::vector<std::string>{copyOf("/bin/sleep", "xfce4-panel").string(), "600"};
       },
       "xfce4-panel", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Child child(row.start(), bin());
    show(child);
    const auto application = listed(child, [&](const auto& found) {
      if (!found || !found->bundleIdentifier) return false;
      if (row.identifier) return found->bundleIdentifier == row.identifier;
      // The interpreter itself, once "env" or the fork gave way to it.
      return found->bundleIdentifier->starts_with("python3");
    });
    ASSERT_TRUE(application.has_value());
    if (row.identifier) {
      EXPECT_EQ(application->bundleIdentifier, row.identifier);
      EXPECT_TRUE(triggerMatches(*row.identifier));
    }
    EXPECT_EQ(application->isRegular, row.regular) << application->localizedName;
    fs::remove(shown(child));
  }
}

// Another account's program named like one a rule names is not the person's.
TEST_F(RunningProgramsLiveTest, AnotherUsersProgramStartsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "starting another user's process needs root";
  constexpr uid_t kNobody = 65534;
  entry("zoom", "Name=Zoom\nExec=zoom %U\n");
  const fs::path zoom = copyOf("/bin/sleep", "zoom");
  struct Row {
    const char* name;
    std::optional<uid_t> user;
    bool seen;
  };
  const Row rows[] = {
      {"the person's own", std::nullopt, true},
      {"another user's", kNobody, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Child child({zoom.string(), "600"}, bin(), row.user);
    show(child);
    // Judged once the child runs the program, as the user it runs as.
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    std::error_code error;
    while (fs::read_symlink("/proc/" + std::to_string(child.pid()) + "/exe", error) != zoom &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_EQ(fs::read_symlink("/proc/" + std::to_string(child.pid()) + "/exe", error), zoom);
    const auto application = listed(child, [](const auto&) { return true; });
    EXPECT_EQ(application.has_value(), row.seen);
    EXPECT_EQ(triggerMatches("zoom"), row.seen);
    fs::remove(shown(child));
  }
}

}  // namespace
}  // namespace vigilix
