// One sampler pass that needs the process table, over a /proc tree of 100, 400 and 2,000
// processes (a third of them kernel threads, as on a desktop), once every process has been
// seen: the pass a trigger on applications makes every 5 s. The tree lies in a temporary
// folder, so the figures include the file-system calls but not the kernel's own /proc work;
// the same pass over this machine's /proc, filled with sleeping processes up to 400 and
// 2,000, has the kernel's. Run as root, the desktop-user rows fill the table with root's,
// another user's and the desktop user's own processes and take the passes as that user, who
// cannot read the executable of any process but its own.
#include <benchmark/benchmark.h>
#include <grp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/fake_proc_tree.h"
#include "triggers/live_system_sampler.h"
#include "triggers/sample_inputs.h"

namespace vigilix {
namespace {

void fillProcessTable(const testing::FakeProcTree& tree, int processes) {
  for (int pid = 1; pid <= processes; ++pid) {
    const std::string folder = "proc/" + std::to_string(pid);
    if (pid % 3 == 0) {
      // A kernel thread: no command line, no executable, PF_KTHREAD in its flags.
      tree.writeFile(folder + "/stat", std::to_string(pid) +
                                           " (kworker/0:1) I 2 0 0 0 -1 69238880 0 0 0 0 0 "
                                           "0 0 0 20 0 1 0 " +
                                           std::to_string(pid) + " 0 0 18446744073709551615\n");
      tree.writeFile(folder + "/cmdline", "");
      tree.writeFile(folder + "/comm", "kworker/0:1\n");
      continue;
    }
    const std::string name = "tool" + std::to_string(pid % 40);
    tree.addProcess(pid, "/usr/bin/" + name + std::string(1, '\0') + "--flag", name,
                    "/usr/bin/" + name);
    tree.setProcessStat(pid, 1, static_cast<std::uint64_t>(1000 + pid));
  }
}

// Passes over the applications in the table under `root`, every process seen once before.
void steadyPasses(benchmark::State& state, const std::filesystem::path& root) {
  LiveSystemSampler sampler(SystemSources::live(root));
  SampleInputs inputs;
  inputs.applications = true;
  benchmark::DoNotOptimize(sampler.sample(inputs));
  for (auto _ : state) {
    benchmark::DoNotOptimize(sampler.sample(inputs));
  }
}

void BM_ApplicationsPass(benchmark::State& state) {
  testing::FakeProcTree tree;
  fillProcessTable(tree, static_cast<int>(state.range(0)));
  steadyPasses(state, tree.root());
  state.SetLabel("target < 2 ms at 400, < 10 ms at 2,000");
}
BENCHMARK(BM_ApplicationsPass)->Arg(100)->Arg(400)->Arg(2000)->Unit(benchmark::kMillisecond);

std::size_t processesListed() {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    count += name.find_first_not_of("0123456789") == std::string::npos ? 1 : 0;
  }
  return count;
}

// Who owns the fillers and takes the desktop-user passes: nobody, and another system user.
constexpr uid_t kDesktopUser = 65534;
constexpr uid_t kOtherUser = 65533;

// Sleeping processes that fill this machine's process table up to a number, ended with it;
// owned in turn by each of `owners` (none: this process's user), which needs root.
class Sleepers {
 public:
  explicit Sleepers(std::size_t total, std::vector<uid_t> owners = {}) {
    for (std::size_t listed = processesListed(); listed + pids_.size() < total;) {
      const pid_t pid = owners.empty() ? spawn() : spawnAs(owners[pids_.size() % owners.size()]);
      if (pid <= 0) break;
      pids_.push_back(pid);
    }
  }
  ~Sleepers() {
    for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
    for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
  }
  Sleepers(const Sleepers&) = delete;
  Sleepers& operator=(const Sleepers&) = delete;

 private:
  static pid_t spawn() {
    char program[] = "/bin/sleep";
    char duration[] = "100000";
    char* arguments[] = {program, duration, nullptr};
    pid_t pid = 0;
    return ::posix_spawn(&pid, program, nullptr, nullptr, arguments, environ) == 0 ? pid : -1;
  }
  static pid_t spawnAs(uid_t owner) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(owner, owner, owner) != 0 ||
        ::setresuid(owner, owner, owner) != 0) {
      ::_exit(127);
    }
    // Its owner can no longer be signalled by the bench once that runs as another user.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::execl("/bin/sleep", "sleep", "100000", static_cast<char*>(nullptr));
    ::_exit(127);
  }

  std::vector<pid_t> pids_;
};

// This process as the desktop user for its lifetime: its own processes readable, others' not.
// Root's saved identity brings it back.
class AsDesktopUser {
 public:
  AsDesktopUser() {
    ok_ = ::setresgid(-1, kDesktopUser, -1) == 0 && ::setresuid(-1, kDesktopUser, -1) == 0;
  }
  ~AsDesktopUser() {
    if (::setresuid(-1, 0, -1) != 0 || ::setresgid(-1, 0, -1) != 0) std::abort();
  }
  AsDesktopUser(const AsDesktopUser&) = delete;
  AsDesktopUser& operator=(const AsDesktopUser&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// The pass over this machine's /proc holding `range(0)` processes, every one seen before.
void BM_RealTablePass(benchmark::State& state) {
  const Sleepers sleepers(static_cast<std::size_t>(state.range(0)));
  steadyPasses(state, "/");
  state.SetLabel(std::to_string(processesListed()) +
                 " processes; target < 2 ms at 400, < 10 ms at 2,000");
}
BENCHMARK(BM_RealTablePass)->Arg(400)->Arg(2000)->Unit(benchmark::kMillisecond);

// The first pass over the same table, as after a start: no process seen before.
void BM_RealTableFirstPass(benchmark::State& state) {
  const Sleepers sleepers(static_cast<std::size_t>(state.range(0)));
  SampleInputs inputs;
  inputs.applications = true;
  for (auto _ : state) {
    LiveSystemSampler sampler(SystemSources::live("/"));
    benchmark::DoNotOptimize(sampler.sample(inputs));
  }
  state.SetLabel(std::to_string(processesListed()) + " processes");
}
BENCHMARK(BM_RealTableFirstPass)->Arg(400)->Arg(2000)->Unit(benchmark::kMillisecond);

// Runs `passes` as a desktop user over a table of `range(0)` processes that also holds root's
// and another user's, whose executables that user cannot read.
template <typename Passes>
void asDesktopUser(benchmark::State& state, const Passes& passes) {
  if (::geteuid() != 0) {
    state.SkipWithError("needs root, to start other users' processes");
    return;
  }
  const Sleepers sleepers(static_cast<std::size_t>(state.range(0)), {0, kOtherUser, kDesktopUser});
  const AsDesktopUser user;
  if (!user.ok()) {
    state.SkipWithError("cannot take the desktop user's identity");
    return;
  }
  passes();
  state.SetLabel(std::to_string(processesListed()) +
                 " processes; target < 2 ms at 400, < 10 ms at 2,000");
}

void BM_DesktopUserTablePass(benchmark::State& state) {
  asDesktopUser(state, [&] { steadyPasses(state, "/"); });
}
BENCHMARK(BM_DesktopUserTablePass)->Arg(400)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_DesktopUserTableFirstPass(benchmark::State& state) {
  asDesktopUser(state, [&] {
    SampleInputs inputs;
    inputs.applications = true;
    for (auto _ : state) {
      LiveSystemSampler sampler(SystemSources::live("/"));
      benchmark::DoNotOptimize(sampler.sample(inputs));
    }
  });
}
BENCHMARK(BM_DesktopUserTableFirstPass)->Arg(400)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vigilix

BENCHMARK_MAIN();
