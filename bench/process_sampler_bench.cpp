// The sampler's pass over the process table as the running application makes it: asleep for
// the trigger monitor's 5 s between two passes, so that what the pass touches is as cold as it
// is live, over this machine's /proc filled with sleeping processes to 400, 2,000 and 4,000
// (ended afterwards). Each pass is timed by itself (the time column); the CPU column is the
// process's CPU time for an iteration, the sleep costing none. Run as root, the desktop-user
// rows fill the table with root's, another user's and the desktop user's own processes and
// take the passes as that user, who reads only their own; the root rows read every process.
// The first pass, as after a start, is timed as well, and so are the heap bytes the sampler
// keeps for each process once it has seen them all.
#include <benchmark/benchmark.h>
#include <grp.h>
#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "process_crowd.h"
#include "triggers/live_system_sampler.h"
#include "triggers/sample_inputs.h"

namespace vigilix {
namespace {

using bench::processesListed;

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

// The heap in use, the large blocks the allocator maps by themselves included.
std::size_t heapInUse() {
  const struct mallinfo2 heap = ::mallinfo2();
  return heap.uordblks + heap.hblkhd;
}

// How long the trigger monitor's queue sleeps between two passes.
constexpr auto kAsleep = std::chrono::seconds(5);

// Passes over the applications in the table under `root`, each after the monitor's sleep, every
// process seen before; then the heap kept for each process of the table.
void passesAfterSleep(benchmark::State& state, const std::filesystem::path& root) {
  const std::size_t heapBefore = heapInUse();
  LiveSystemSampler sampler(SystemSources::live(root));
  SampleInputs inputs;
  inputs.applications = true;
  benchmark::DoNotOptimize(sampler.sample(inputs));
  for (auto _ : state) {
    std::this_thread::sleep_for(kAsleep);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(sampler.sample(inputs));
    state.SetIterationTime(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  const std::size_t heapAfter = heapInUse();
  state.counters["heap_bytes_a_process"] =
      heapAfter > heapBefore
          ? static_cast<double>(heapAfter - heapBefore) / static_cast<double>(processesListed())
          : 0.0;
}

// The pass over this machine's /proc holding `range(0)` processes, read as root.
void BM_RealTablePass(benchmark::State& state) {
  const Sleepers sleepers(static_cast<std::size_t>(state.range(0)));
  passesAfterSleep(state, "/");
  state.SetLabel(std::to_string(processesListed()) + " processes, each pass after 5 s asleep");
}
BENCHMARK(BM_RealTablePass)
    ->Arg(400)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
  state.SetLabel(std::to_string(processesListed()) + " processes");
}

void BM_DesktopUserTablePass(benchmark::State& state) {
  asDesktopUser(state, [&] { passesAfterSleep(state, "/"); });
}
BENCHMARK(BM_DesktopUserTablePass)
    ->Arg(400)
    ->Arg(2000)
    ->Arg(4000)
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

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
