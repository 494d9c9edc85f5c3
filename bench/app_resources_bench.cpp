// The built program, idle and under command-line requests, as a person's
// desktop runs it after a first start: a private session bus, a private system bus with mock
// logind and UPower services, a desktop's locale and a temporary home. Prints, with automatic
// keep-awake off, then on (an application rule, the process table read every 5 s), then
// keeping the computer awake (a session begun at launch), the min and median of three runs
// of: idle CPU (nanoseconds on a CPU, from schedstat), wake-ups, RSS, PSS and memory of its
// own, each beside `systemd-inhibit` holding a lock through the same window and beside two
// minimal programs with the row's timers (sd-event, and QtCore/QtDBus; the mean of three copies
// of each), as ratios, and, under
// callgrind, instructions per idle minute; then request round trips and the `vigilix` tool's
// start-up against /bin/true; then the same idle figures under a storm of clock steps, and
// after a first launch on an Xvfb screen whose windows were closed; automatic keep-awake on
// with the process table topped up to 400, then 4,000 of the desktop user's own processes, a
// build's churn among them, each beside its minimal programs; last, one table of each figure
// against its target. A part that measures nothing says so and fails the run.
// Usage: app_resources_bench [--quick] [--idle-seconds N] [--runs N] [--requests N]
// [--callgrind-seconds N] [--tool-runs N]
// [--only idle|awake|storm|processes|first-launch] [--app PROGRAM] [--tool PROGRAM]
// [--beside PROGRAM] [--keep-dumps FOLDER] [--callgrind-awake]
#include <fmt/format.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "dbus/dbus_mock.h"
#include "dbus/main_loop_waiting.h"
#include "dbus/private_bus.h"
#include "dbus/test_child_process.h"
#include "platform/notifications/dbus_notification_center.h"
#include "platform/runloop/live_run_loop.h"
#include "process_crowd.h"
#include "process_usage.h"
#include "testing/scoped_environment.h"
#include "testing/temporary_folder.h"
#include "timed_runs.h"
#include "x11/xvfb_display.h"
#include "x_windows.h"

namespace {

using namespace vigilix;
using Clock = std::chrono::steady_clock;

constexpr const char* kRequestName = "run.tarvo.vigilix.cli.request";
constexpr const char* kReplyName = "run.tarvo.vigilix.cli.reply";

using bench::median;
using bench::minimum;
using bench::percentile;

struct Options {
  int idleSeconds = 300;
  int runs = 3;
  int requests = 1000;
  int callgrindSeconds = 60;  // 0: no run under callgrind
  int toolRuns = 300;
  bool quick = false;
  std::string only;  // "idle", "awake", "storm", "processes" or "first-launch": that part alone
  std::string program = VIGILIX_APP_PROGRAM;
  std::string tool = VIGILIX_TOOL_PROGRAM;
  std::string beside;     // another build, measured in the same windows (an earlier one)
  std::string keepDumps;  // a folder the callgrind dumps are copied to, for callgrind_annotate
  bool callgrindAwake = false;  // the callgrind window keeps the computer awake
};

// One run's idle figures, per minute where a rate.
struct IdleFigures {
  double cpuPercent = 0;
  double cpuMillisecondsPerMinute = 0;
  double wakeUpsPerMinute = 0;
  double timeslicesPerMinute = 0;
  double rssMB = 0;
  double pssMB = 0;
  double anonymousMB = 0;            // memory of its own
  bench::OwnMemory ownMemory;        // where it lies
  double instructionsPerMinute = 0;  // under callgrind only
  // Under callgrind: the code the window ran, in 64-byte lines and 4 KiB pages. After a long
  // sleep each is a cold cache line or page to fetch again, whatever the instructions' count.
  double codeLines = 0;
  double codePages = 0;
  double clockNotices = 0;  // "The clock was set." lines, under a stepped clock only
  double openRssMB = 0;     // after a first launch, with its windows open
  double openPssMB = 0;
  double openWakeUpsPerMinute = 0;  // with the settings window open, after a first launch
  bool ended = false;               // the program ended during the window
  bool measured = false;            // the window passed and its figures were read
  // `systemd-inhibit` holding an idle and sleep lock through the same window.
  double peerCpuPercent = 0;
  double peerWakeUpsPerMinute = 0;
};

// How one run's window passes: idle, under callgrind, keeping the computer awake, under a
// storm of clock steps, or idle after a first launch on an X screen whose windows (the welcome
// and the settings) were closed.
enum class Window { idle, callgrind, keepingAwake, clockStorm, firstLaunch };

// The class Qt gives the program's windows: its application name.
constexpr const char* kWindowClass = "Vigilix";

// The stepped clock's thread in the program under a storm: its wake-ups are the storm's.
constexpr const char* kSteppingThread = "stepped-clock";
constexpr int kStepsPerSecond = 10;
constexpr double kStepSeconds = 0.05;

// Steps the program's wall clock 10 times a second, back and forth by 50 ms, as a virtual
// machine's clock synchronisation or a resume does, until destroyed.
class ClockStorm {
 public:
  explicit ClockStorm(const std::filesystem::path& fifo)
      : thread_([this, fifo] {
          std::FILE* steps = std::fopen(fifo.c_str(), "w");
          if (steps == nullptr) return;
          auto next = Clock::now();
          for (int step = 0; !stop_; ++step) {
            std::fprintf(steps, "%+.3f\n", step % 2 == 0 ? kStepSeconds : -kStepSeconds);
            std::fflush(steps);
            next += std::chrono::milliseconds(1000 / kStepsPerSecond);
            std::this_thread::sleep_until(next);
          }
          std::fclose(steps);
        }) {}
  ~ClockStorm() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

int linesSaying(const std::filesystem::path& log, const std::string& text) {
  std::ifstream lines(log);
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    count += line.find(text) != std::string::npos ? 1 : 0;
  }
  return count;
}

// The settings of a person who has launched the program before, so that no welcome window
// opens (and maps the window toolkit), unless this is the first launch; with `automation`,
// rules that turn automatic keep-awake on with one application rule; with `keepAwake`, a
// session that begins at launch.
void storeSettings(const std::filesystem::path& home, bool automation, bool firstLaunch,
                   bool keepAwake) {
  const auto folder = home / ".config/vigilix";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "run.tarvo.vigilix.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
      << (firstLaunch ? "" : "<key>run.tarvo.vigilix.DidShowWelcome</key><true/>")
      << (keepAwake ? "<key>run.tarvo.vigilix.ActivateOnLaunch</key><true/>" : "")
      << (automation ? "<key>run.tarvo.vigilix.Triggers</key><string>"
                       R"({"isEnabled":true,"appBundleIdentifiers":["org.example.Absent"]})"
                       "</string>"
                     : "")
      << "</dict></plist>\n";
}

// Instructions counted since the last zeroing, from a callgrind dump.
long long dumpedInstructions(const std::filesystem::path& folder) {
  long long total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("callgrind.out", 0) != 0) continue;
    std::ifstream dump(entry.path());
    for (std::string line; std::getline(dump, line);) {
      if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) {
        total = std::max(total, std::atoll(line.c_str() + line.find(':') + 1));
      }
    }
  }
  return total;
}

// The distinct 64-byte lines and 4 KiB pages of code that ran, from dumps made with
// --dump-instr=yes: each cost line begins with its instruction's address, in full ("0x...") or
// relative to the line before ("+n", "-n"), or "*" for the same.
std::pair<long, long> dumpedCode(const std::filesystem::path& folder) {
  std::set<std::uint64_t> lines, pages;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind("callgrind.out", 0) != 0) continue;
    std::ifstream dump(entry.path());
    std::uint64_t address = 0;
    for (std::string line; std::getline(dump, line);) {
      const char first = line.empty() ? ' ' : line.front();
      if (first == '+' || first == '-') {
        const std::uint64_t step = std::strtoull(line.c_str() + 1, nullptr, 0);
        address = first == '+' ? address + step : address - step;
      } else if (std::isdigit(static_cast<unsigned char>(first))) {
        address = std::strtoull(line.c_str(), nullptr, 0);
      } else if (first != '*') {
        continue;
      }
      lines.insert(address >> 6);
      pages.insert(address >> 12);
    }
  }
  return {static_cast<long>(lines.size()), static_cast<long>(pages.size())};
}

// Each window's dumps in a folder of their own, named for the automation setting and the run.
void keepDumps(const std::filesystem::path& dumps, const std::filesystem::path& into,
               bool automation) {
  const auto folder =
      into / ((automation ? "on-" : "off-") + std::to_string(::getpid()) + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(folder);
  for (const auto& entry : std::filesystem::directory_iterator(dumps)) {
    if (entry.path().filename().string().rfind("callgrind.out", 0) != 0) continue;
    std::filesystem::copy_file(entry.path(), folder / entry.path().filename());
  }
  std::printf("  callgrind dumps kept in %s\n", folder.c_str());
}

void printTimes(const char* what, const bench::TimedRuns& runs) {
  std::printf("  %-26s min %.3f ms, p50 %.3f ms, p99 %.3f ms; %.0f page faults%s\n", what,
              minimum(runs.milliseconds), median(runs.milliseconds),
              percentile(runs.milliseconds, 0.99), median(runs.minorFaults),
              runs.failed > 0 ? " (some runs failed)" : "");
}

// This program's own argument area, where /proc/<pid>/cmdline reads it from.
std::span<char> ownArguments;

// Takes `title` as this program's name in the process table, as an agent names itself: a hook it
// runs then finds the agent as the tool's parent rather than walking up to the first process.
void setProcessTitle(std::string_view title) {
  if (ownArguments.size() <= title.size()) return;
  std::fill(ownArguments.begin(), ownArguments.end(), '\0');
  std::copy(title.begin(), title.end(), ownArguments.begin());
}

// The tool as agent hooks and a person run it, against the least a program can cost.
int measureTool(const Options& options, const std::filesystem::path& home) {
  const auto payload = home / "hook-payload.json";
  std::ofstream(payload) << R"({"session_id":"bench-session","prompt_id":"p1"})";
  const auto trueRuns = bench::timeRuns({"/bin/true"}, options.toolRuns);
  const auto help = bench::timeRuns({options.tool, "--help"}, options.toolRuns);
  const auto hook =
      bench::timeRuns({options.tool, "agent", "start", "--tool", "claude", "--vigilix-hook=v1"},
                      options.toolRuns, payload);
  const std::string saved(ownArguments.begin(), ownArguments.end());
  setProcessTitle("claude");
  const auto agentHook =
      bench::timeRuns({options.tool, "agent", "start", "--tool", "claude", "--vigilix-hook=v1"},
                      options.toolRuns, payload);
  // Each run a session of its own: the first hook of a session takes the lock.
  const auto firstHook =
      bench::timeRuns({options.tool, "agent", "start", "--tool", "claude", "--vigilix-hook=v1"},
                      options.toolRuns, payload, [&payload](int run) {
                        std::ofstream(payload) << R"({"session_id":"bench-session-)" << run
                                               << R"(","prompt_id":"p1"})";
                      });
  std::copy(saved.begin(), saved.end(), ownArguments.begin());
  const auto hold =
      bench::timeRuns({options.tool, "hold", "--tool", "bench", "--ttl", "600"}, options.toolRuns);
  std::printf(
      "the vigilix tool, %d runs each (targets: hook median < 3 ms, hold p99 < 5 ms); "
      "load average %s\n",
      options.toolRuns, bench::loadAverage().c_str());
  printTimes("/bin/true", trueRuns);
  printTimes("vigilix --help", help);
  printTimes("a repeated hook (one session)", hook);
  printTimes("the hook, its agent's child", agentHook);
  printTimes("its first hook of a session", firstHook);
  printTimes("vigilix hold (round trip)", hold);
  // What is the tool's own, on a machine whose process start differs from the targets' machine.
  std::printf(
      "  beyond /bin/true, p50      hook %.3f ms, its agent's child %.3f ms, hold %.3f ms\n",
      median(hook.milliseconds) - median(trueRuns.milliseconds),
      median(agentHook.milliseconds) - median(trueRuns.milliseconds),
      median(hold.milliseconds) - median(trueRuns.milliseconds));
  return trueRuns.failed + help.failed + hook.failed + agentHook.failed + firstHook.failed +
                     hold.failed ==
                 0
             ? 0
             : 1;
}

// Waits for the first launch's windows, notes the memory while they are open, answers the
// welcome, counts the wake-ups through `openSeconds` with the settings window open, closes it
// as a person does, and waits until the program has let go of what they took. Says what failed.
const char* closeFirstLaunchWindows(const std::string& display, pid_t pid,
                                    const std::filesystem::path& log, int openSeconds,
                                    IdleFigures& figures) {
  using namespace std::chrono_literals;
  const auto windows = [&](bool close) {
    return bench::viewableWindows(display, kWindowClass, close);
  };
  if (!testing::waitUntil([&] { return windows(false) > 0; }, 30s)) {
    return "no window of class Vigilix opened";
  }
  std::this_thread::sleep_for(2s);
  const auto open = bench::usageOf(pid);
  figures.openRssMB = static_cast<double>(open.rssKiB) / 1024.0;
  figures.openPssMB = static_cast<double>(open.pssKiB) / 1024.0;
  // The welcome is answered "Not Now" (its Escape), once it has the focus; then the settings
  // window is closed.
  const auto xdotool = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "/usr/bin/xdotool");
    return testing::TestChildProcess(arguments, log.parent_path() / "xdotool.log").wait(10s) == 0;
  };
  const std::vector<std::string> welcome{"search", "--onlyvisible", "--name", "Welcome to Vigilix"};
  for (int attempt = 0; attempt < 10 && xdotool(welcome); ++attempt) {
    auto answer = welcome;
    answer.insert(answer.end(), {"windowfocus", "--sync", "key", "Escape"});
    xdotool(answer);
    std::this_thread::sleep_for(300ms);
  }
  if (xdotool(welcome)) return "the welcome was not answered";
  // The settings window alone stays open: what it costs while a person looks at it.
  if (windows(false) > 0) {
    // What the welcome's going set in motion settles first.
    std::this_thread::sleep_for(3s);
    const auto before = bench::wakeUpsByThread(pid);
    std::this_thread::sleep_for(std::chrono::seconds(openSeconds));
    figures.openWakeUpsPerMinute =
        static_cast<double>(bench::wakeUpsSince(before, pid)) / (openSeconds / 60.0);
  }
  for (int round = 0; round < 50 && windows(true) > 0; ++round) std::this_thread::sleep_for(200ms);
  if (windows(false) != 0) return "a window did not close";
  // A program that lets go of nothing (an earlier build) is measured as it stays.
  testing::waitUntil(
      [&] { return testing::readFile(log).find("Nothing is shown") != std::string::npos; }, 10s);
  return nullptr;
}

// One run of the application: idle for a window, then, when asked, requests and the tool.
int run(const Options& options, bool automation, Window window, bool askRequests,
        IdleFigures& figures) {
  const bool callgrind = window == Window::callgrind;
  const int idleSeconds = callgrind ? options.callgrindSeconds : options.idleSeconds;
  const int requests = askRequests ? options.requests : 0;
  const bool firstLaunch = window == Window::firstLaunch;
  const auto home = testing::makeTemporaryFolder("vigilix-bench-home");
  storeSettings(home, automation, firstLaunch,
                window == Window::keepingAwake || (callgrind && options.callgrindAwake));
  std::optional<testing::XvfbDisplay> screen;
  std::optional<testing::ScopedEnvironment> display;
  if (firstLaunch) {
    screen.emplace(1280, 800);
    display.emplace("DISPLAY", screen->name());
  }
  testing::ScopedEnvironment homeVariable("HOME", home.string());
  testing::ScopedEnvironment configVariable("XDG_CONFIG_HOME", (home / ".config").string());
  testing::ScopedEnvironment stateVariable("XDG_STATE_HOME", (home / ".local/state").string());
  testing::PrivateSystemBus systemBus;
  testing::PrivateSessionBus sessionBus;
  testing::DbusMock logind(systemBus, testing::logindInhibitTemplate(), "org.freedesktop.login1");
  // A desktop's UPower, which tells of power changes; none is plugged in or out here.
  testing::DbusMock upower(systemBus, "upower", "org.freedesktop.UPower");

  auto connection = platform::AsyncBusConnection::open(platform::BusKind::Session);
  if (!connection) {
    std::fprintf(stderr, "no private session bus: %s\n", connection.error().description().c_str());
    return 1;
  }
  std::shared_ptr<platform::AsyncBusConnection> shared = std::move(*connection);
  platform::DBusNotificationCenter center(shared);
  std::string expected;
  bool answered = false;
  nlohmann::json last;
  const auto observer = center.addObserver(
      kReplyName, [&](const std::string&, const std::optional<std::string>& object) {
        if (!object) return;
        const auto reply = nlohmann::json::parse(*object, nullptr, false);
        if (reply.is_object() && reply.value("nonce", "") == expected) {
          last = reply;
          answered = true;
          // Ends the loop's current slice at once, so the wait measures the reply.
          platform::LiveRunLoop::main().stop();
        }
      });
  const auto ask = [&](const std::string& nonce, const std::string& request,
                       std::chrono::milliseconds deadline) {
    expected = nonce;
    answered = false;
    center.post(kRequestName, request);
    return testing::runMainLoopUntil([&] { return answered; }, deadline);
  };

  const auto dumps = home / "callgrind";
  std::vector<std::string> argv{options.program};
  if (callgrind) {
    std::filesystem::create_directories(dumps);
    // A prefix of its own: a callgrind_control run for all programs elsewhere on the machine
    // (another bench) would otherwise zero or dump this one in the middle of its window.
    argv = {"/usr/bin/valgrind",
            "--tool=callgrind",
            "--quiet",
            "--dump-instr=yes",
            "--vgdb-prefix=" + (dumps / "vgdb").string(),
            "--callgrind-out-file=" + (dumps / "callgrind.out.%p").string(),
            options.program};
  }
  // Under callgrind the program starts some fifty times slower.
  const auto patience = std::chrono::milliseconds(callgrind ? 2000 : 200);
  const auto awaitReady = [&] {
    bool ready = false;
    for (int attempt = 0; attempt < 50 && !ready; ++attempt) {
      const std::string nonce = "ready-" + std::to_string(attempt);
      ready = ask(nonce, R"({"v":2,"nonce":")" + nonce + R"(","verb":"epoch"})", patience);
    }
    return ready;
  };
  if (!firstLaunch) {
    // A first start keeps what later starts reuse (the durations' titles), as a person's
    // first launch does; the figures are those of a later start.
    testing::TestChildProcess first({options.program}, home / "first-start.log");
    const bool ready = awaitReady();
    first.stop();
    if (!ready) {
      std::fprintf(stderr, "the application did not answer; its log: %s\n",
                   testing::readFile(home / "first-start.log").c_str());
      std::error_code ignored;
      std::filesystem::remove_all(home, ignored);
      return 1;
    }
  }
  const auto fifo = home / "clock-steps";
  std::optional<testing::ScopedEnvironment> stepped;
  if (window == Window::clockStorm) {
    ::mkfifo(fifo.c_str(), 0600);
    stepped.emplace("LD_PRELOAD", VIGILIX_STEPPED_CLOCK);
    stepped->set("STEPPED_CLOCK_FIFO", fifo.string());
  }
  testing::TestChildProcess app(argv, home / "app.log");
  stepped.reset();
  const auto finish = [&](int result) {
    app.stop();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
  };
  if (!awaitReady()) {
    std::fprintf(stderr, "the application did not answer; its log: %s\n",
                 testing::readFile(home / "app.log").c_str());
    return finish(1);
  }

  // A hold names the instance and settings generation it was meant for.
  const std::string instance =
      R"(,"epoch":)" + last["epoch"].dump() + R"(,"gen":)" + last["gen"].dump() + "}";
  if (const char* failed =
          firstLaunch ? closeFirstLaunchWindows(screen->name(), app.pid(), home / "app.log",
                                                std::min(60, idleSeconds), figures)
                      : nullptr) {
    std::fprintf(stderr, "after the first launch, %s; its log: %s\n", failed,
                 testing::readFile(home / "app.log").c_str());
    return finish(1);
  }
  // Let start-up work settle before the idle window opens: on a loaded machine a start that
  // keeps the computer awake was still at work 5 s after it answered.
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const auto control = [&](const char* what) {
    const std::string command = "callgrind_control --vgdb-prefix=" + (dumps / "vgdb").string() +
                                " " + std::string(what) + " " + std::to_string(app.pid()) +
                                " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  };
  if (callgrind && !control("--zero")) std::fprintf(stderr, "callgrind_control failed\n");
  const std::string leftOut = window == Window::clockStorm ? kSteppingThread : "";
  std::optional<ClockStorm> storm;
  if (window == Window::clockStorm) storm.emplace(fifo);
  // The least a keep-awake program can cost, measured through the same window.
  std::optional<testing::TestChildProcess> peer;
  if (!callgrind) {
    peer.emplace(
        std::vector<std::string>{"/usr/bin/systemd-inhibit", "--what=idle:sleep", "--who=bench",
                                 "--why=beside the application", "/bin/sleep", "infinity"},
        home / "systemd-inhibit.log");
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  const int noticesBefore = linesSaying(home / "app.log", "The clock was set");
  const auto before = bench::usageOf(app.pid(), leftOut);
  const auto peerBefore = peer ? bench::usageOf(peer->pid()) : bench::ProcessUsage{};
  std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
  const auto after = bench::usageOf(app.pid(), leftOut);
  const auto peerAfter = peer ? bench::usageOf(peer->pid()) : bench::ProcessUsage{};
  if (peer && !peer->running()) {
    std::fprintf(stderr, "systemd-inhibit ended: %s\n",
                 testing::readFile(home / "systemd-inhibit.log").c_str());
  }
  peer.reset();
  storm.reset();
  figures.ended = !app.running();
  if (figures.ended) {
    std::fprintf(stderr, "the application ended (status %d); its log:\n%s\n", app.wait(),
                 testing::readFile(home / "app.log").c_str());
  }
  figures.clockNotices = linesSaying(home / "app.log", "The clock was set") - noticesBefore;
  const double minutes = idleSeconds / 60.0;
  if (callgrind) {
    if (!control("--dump")) std::fprintf(stderr, "callgrind_control failed\n");
    figures.instructionsPerMinute = static_cast<double>(dumpedInstructions(dumps)) / minutes;
    const auto [lines, pages] = dumpedCode(dumps);
    figures.codeLines = static_cast<double>(lines);
    figures.codePages = static_cast<double>(pages);
    if (!options.keepDumps.empty()) keepDumps(dumps, options.keepDumps, automation);
    figures.measured = figures.instructionsPerMinute > 0;
    return finish(figures.measured ? 0 : 1);
  }
  const double cpuNanoseconds = static_cast<double>(after.cpuNanoseconds - before.cpuNanoseconds);
  figures.cpuPercent = 100.0 * cpuNanoseconds / (idleSeconds * 1e9);
  figures.cpuMillisecondsPerMinute = cpuNanoseconds / 1e6 / minutes;
  figures.wakeUpsPerMinute =
      static_cast<double>(after.voluntarySwitches - before.voluntarySwitches) / minutes;
  figures.timeslicesPerMinute = static_cast<double>(after.timeslices - before.timeslices) / minutes;
  figures.rssMB = static_cast<double>(after.rssKiB) / 1024.0;
  figures.pssMB = static_cast<double>(after.pssKiB) / 1024.0;
  figures.anonymousMB = static_cast<double>(after.anonymousKiB) / 1024.0;
  figures.ownMemory = bench::ownMemoryOf(app.pid());
  figures.peerCpuPercent =
      100.0 * static_cast<double>(peerAfter.cpuNanoseconds - peerBefore.cpuNanoseconds) /
      (idleSeconds * 1e9);
  figures.peerWakeUpsPerMinute =
      static_cast<double>(peerAfter.voluntarySwitches - peerBefore.voluntarySwitches) / minutes;
  figures.measured = !figures.ended && after.rssKiB > 0;
  if (!figures.measured) return finish(1);
  if (requests == 0) return finish(0);

  std::vector<double> roundTrips;
  std::vector<double> queries;  // "holds": answered from memory
  std::vector<double> holds;    // "hold": the hold is saved before the answer
  roundTrips.reserve(static_cast<std::size_t>(requests));
  int missing = 0;
  for (int index = 0; index < requests; ++index) {
    const std::string nonce = "bench-" + std::to_string(index);
    // Alternate a question the hub answers itself with one that changes state.
    const std::string request =
        index % 2 == 0
            ? R"({"v":2,"nonce":")" + nonce + R"(","verb":"holds"})"
            : R"({"v":2,"nonce":")" + nonce +
                  R"(","verb":"hold","id":"bench:1","ttl":600,"tool":"bench")" + instance;
    const auto start = Clock::now();
    if (!ask(nonce, request, std::chrono::seconds(2))) {
      ++missing;
      continue;
    }
    const double milliseconds =
        std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    roundTrips.push_back(milliseconds);
    (index % 2 == 0 ? queries : holds).push_back(milliseconds);
  }
  const auto loaded = bench::usageOf(app.pid());
  std::printf("requests to the application, automation off; load average %s\n",
              bench::loadAverage().c_str());
  std::printf("  RSS after requests, peak   %.1f MB, %.1f MB\n",
              static_cast<double>(loaded.rssKiB) / 1024.0,
              static_cast<double>(loaded.peakRssKiB) / 1024.0);
  std::printf("  round trips                %zu answered, %d missing\n", roundTrips.size(),
              missing);
  std::printf("  round trip p50, p99        %.3f ms, %.3f ms (target p99 < 2 ms)\n",
              percentile(roundTrips, 0.50), percentile(roundTrips, 0.99));
  std::printf("  holds (query) p50, p99     %.3f ms, %.3f ms\n", percentile(queries, 0.50),
              percentile(queries, 0.99));
  std::printf("  hold (saved) p50, p99      %.3f ms, %.3f ms\n", percentile(holds, 0.50),
              percentile(holds, 0.99));
  const int tool = options.toolRuns > 0 ? measureTool(options, home) : 0;
  return finish(missing == 0 && tool == 0 ? 0 : 1);
}

// One program of a side-by-side window, started in a world of its own (home, private buses,
// mock logind and UPower) and kept until destroyed. The variables that point it at that world
// are set while it starts and put back when it goes, so several live together; destroy them
// in the reverse order of their making.
class Launch {
 public:
  Launch(const std::string& program, bool automation, Window window)
      : home_(testing::makeTemporaryFolder("vigilix-bench-home")), window_(window) {
    storeSettings(home_, automation, false, window == Window::keepingAwake);
    environment_.emplace("HOME", home_.string());
    environment_->set("XDG_CONFIG_HOME", (home_ / ".config").string());
    environment_->set("XDG_STATE_HOME", (home_ / ".local/state").string());
    systemBus_.emplace();
    sessionBus_.emplace();
    logind_.emplace(*systemBus_, testing::logindInhibitTemplate(), "org.freedesktop.login1");
    upower_.emplace(*systemBus_, "upower", "org.freedesktop.UPower");
    auto connection = platform::AsyncBusConnection::open(platform::BusKind::Session);
    if (!connection) throw std::runtime_error(connection.error().description());
    center_.emplace(std::shared_ptr<platform::AsyncBusConnection>(std::move(*connection)));
    observer_ = center_->addObserver(
        kReplyName, [this](const std::string&, const std::optional<std::string>& object) {
          if (!object) return;
          const auto reply = nlohmann::json::parse(*object, nullptr, false);
          if (reply.is_object() && reply.value("nonce", "") == expected_) {
            answered_ = true;
            platform::LiveRunLoop::main().stop();
          }
        });
    // A first start keeps what later starts reuse, as a person's first launch does.
    {
      testing::TestChildProcess first({program}, home_ / "first-start.log");
      const bool ready = awaitReady();
      first.stop();
      if (!ready) throw std::runtime_error("the application did not answer a first start");
    }
    const auto fifo = home_ / "clock-steps";
    std::optional<testing::ScopedEnvironment> stepped;
    if (window == Window::clockStorm) {
      ::mkfifo(fifo.c_str(), 0600);
      stepped.emplace("LD_PRELOAD", VIGILIX_STEPPED_CLOCK);
      stepped->set("STEPPED_CLOCK_FIFO", fifo.string());
    }
    app_.emplace(std::vector<std::string>{program}, home_ / "app.log");
    stepped.reset();
    if (!awaitReady()) {
      throw std::runtime_error("the application did not answer; its log: " +
                               testing::readFile(home_ / "app.log"));
    }
    if (window == Window::clockStorm) storm_.emplace(fifo);
  }
  ~Launch() {
    storm_.reset();
    companions_.clear();
    if (app_) app_->stop();
    app_.reset();
    observer_.reset();
    center_.reset();
    upower_.reset();
    logind_.reset();
    sessionBus_.reset();
    systemBus_.reset();
    environment_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }
  Launch(const Launch&) = delete;
  Launch& operator=(const Launch&) = delete;

  // Starts `argv` in this program's world (its buses and home), kept as long as the launch.
  testing::TestChildProcess& startBeside(const std::vector<std::string>& argv,
                                         const std::string& name) {
    testing::ScopedEnvironment world;
    world.set("HOME", home_.string());
    world.set("DBUS_SESSION_BUS_ADDRESS", sessionBus_->address());
    world.set("DBUS_SYSTEM_BUS_ADDRESS", systemBus_->address());
    return *companions_.emplace_back(
        std::make_unique<testing::TestChildProcess>(argv, home_ / (name + ".log")));
  }
  pid_t pid() const { return app_->pid(); }
  bool running() { return app_->running(); }
  const std::filesystem::path& home() const { return home_; }
  Window window() const { return window_; }
  int clockNotices() const { return linesSaying(home_ / "app.log", "The clock was set"); }

 private:
  bool awaitReady() {
    for (int attempt = 0; attempt < 50; ++attempt) {
      expected_ = "ready-" + std::to_string(attempt);
      answered_ = false;
      center_->post(kRequestName, R"({"v":2,"nonce":")" + expected_ + R"(","verb":"epoch"})");
      if (testing::runMainLoopUntil([this] { return answered_; }, std::chrono::milliseconds(200)))
        return true;
    }
    return false;
  }

  std::filesystem::path home_;
  Window window_;
  std::optional<testing::ScopedEnvironment> environment_;
  std::optional<testing::PrivateSystemBus> systemBus_;
  std::optional<testing::PrivateSessionBus> sessionBus_;
  std::optional<testing::DbusMock> logind_;
  std::optional<testing::DbusMock> upower_;
  std::optional<platform::DBusNotificationCenter> center_;
  platform::ObserverHandle observer_;
  std::string expected_;
  bool answered_ = false;
  std::optional<testing::TestChildProcess> app_;
  std::vector<std::unique_ptr<testing::TestChildProcess>> companions_;
  std::optional<ClockStorm> storm_;
};

// The rows a side-by-side window measures, each beside the minimal programs with its timers:
// the hub's 60 s tick and the protection's 30 s look; with automation on, the process table's
// 5 s look, reading each new process's command line; keeping awake, the heat's 10 s look and the
// protection's look as a read-back of logind's locks, with a lock held.
struct RowKind {
  const char* label;
  bool automation;
  Window window;
  std::size_t processes;  // the machine's table topped up to this many; 0: as it is
  std::vector<std::string> minimalArguments;
  double cpuTarget;  // % of one core; 0: none
  double ratioTarget;
};
const std::vector<RowKind>& rowKinds() {
  static const std::vector<RowKind> kinds{
      {"idle, automatic off",
       false,
       Window::idle,
       0,
       {"--every", "60", "--every", "30"},
       0.01,
       1.5},
      {"idle, automatic on",
       true,
       Window::idle,
       0,
       {"--every", "60", "--every", "30", "--look-at-processes-every", "5"},
       0.05,
       1.5},
      {"idle, automatic on, 400 processes",
       true,
       Window::idle,
       400,
       {"--every", "60", "--every", "30", "--look-at-processes-every", "5"},
       0,
       1.5},
      {"idle, automatic on, 4,000 processes",
       true,
       Window::idle,
       4000,
       {"--every", "60", "--every", "30", "--look-at-processes-every", "5"},
       0,
       1.7},
      {"keeping awake",
       false,
       Window::keepingAwake,
       0,
       {"--every", "60", "--every", "10", "--list-locks-every", "30", "--inhibit", "sleep"},
       0.05,
       1.5},
      {"off, under a clock-step storm",
       false,
       Window::clockStorm,
       0,
       {"--every", "60", "--every", "30"},
       0,
       0},
  };
  return kinds;
}

// The minimal programs each row is compared with: sd-event and sd-bus, then QtCore and QtDBus.
constexpr std::array<const char*, 2> kMinimalPrograms{VIGILIX_MINIMAL_TIMERS,
                                                      VIGILIX_MINIMAL_QT_TIMERS};
// Two copies of one minimal program differed by up to 45 % in the same window: a row is
// compared with the mean of a few.
constexpr std::size_t kMinimalCopies = 3;
using MinimalCopies = std::array<testing::TestChildProcess*, kMinimalCopies>;

// One row of one window: the program's figures and its minimal programs', same window.
struct RowFigures {
  std::string build;  // "" for the one under test, else the build measured beside it
  const RowKind* kind = nullptr;
  IdleFigures app;
  std::array<double, kMinimalPrograms.size()> minimalCpuPercent{};
  std::array<double, kMinimalPrograms.size()> minimalWakeUpsPerMinute{};
  double ratio(std::size_t minimal = 0) const {
    return minimalCpuPercent[minimal] > 0 ? app.cpuPercent / minimalCpuPercent[minimal] : 0;
  }
};

// One window: every row at once, so that the machine's load is the same for all of them.
struct WindowFigures {
  std::string load;
  bool quiet = false;  // a 1-minute load below 0.5 through the window
  std::vector<RowFigures> rows;
  std::size_t processes = 0;  // listed at its end, whoever's
  bool peer = false;          // systemd-inhibit held a lock through the window:
  double peerCpuPercent = 0;
  double peerWakeUpsPerMinute = 0;
};

double oneMinuteLoad() { return std::atof(bench::loadAverage().c_str()); }

// A window begun while the load of what ran before it (an earlier part, a build) still lingers
// in the 1-minute average would count as loaded on a quiet machine: it waits for the average to
// fall, a few minutes at most.
void waitForQuiet() {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  while (oneMinuteLoad() >= 0.5 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::seconds(5));
  }
}

// Whether the part `only` names (none: every part) measures the row: the idle part every row
// over the machine's own table, the processes part those over a table topped up.
bool inPart(const RowKind& kind, const std::string& only) {
  if (only.empty()) return true;
  if (kind.processes > 0) return only == "processes";
  return only == "idle" || (only == "awake" && kind.window == Window::keepingAwake) ||
         (only == "storm" && kind.window == Window::clockStorm);
}

// The table sizes of the processes part, each measured in windows of its own.
constexpr std::array<std::size_t, 2> kCrowdSizes{400, 4000};
// Where builds run, about 50 processes a pass are new at the trigger monitor's 5 s pace: ten
// replaced a second, so that every pass meets that many new ones among the same crowd.
constexpr int kReplacedPerSecond = 10;

// Starts every row of every build over a table of `processes` (0: the machine's own), then
// measures them all through one window.
std::optional<WindowFigures> sideBySide(const Options& options, std::size_t processes = 0) {
  waitForQuiet();
  // Started first, so that each program's start already meets the whole table.
  std::optional<bench::ProcessCrowd> crowd;
  if (processes > 0) crowd.emplace(processes, kReplacedPerSecond);
  std::vector<std::pair<std::string, std::string>> builds{{"", options.program}};
  if (!options.beside.empty()) builds.emplace_back("beside", options.beside);
  struct Started {
    RowFigures row;
    std::unique_ptr<Launch> launch;
    std::array<MinimalCopies, kMinimalPrograms.size()> minimal{};
  };
  std::vector<Started> started;
  WindowFigures window;
  const auto stopAll = [&] {
    while (!started.empty()) started.pop_back();
  };
  try {
    for (const auto& [build, program] : builds) {
      for (const RowKind& kind : rowKinds()) {
        if (kind.processes != processes || !inPart(kind, options.only)) continue;
        Started entry;
        entry.row.build = build;
        entry.row.kind = &kind;
        entry.launch = std::make_unique<Launch>(program, kind.automation, kind.window);
        for (std::size_t minimal = 0; minimal < kMinimalPrograms.size(); ++minimal) {
          auto arguments = kind.minimalArguments;
          arguments.insert(arguments.begin(), kMinimalPrograms[minimal]);
          for (std::size_t copy = 0; copy < kMinimalCopies; ++copy) {
            entry.minimal[minimal][copy] =
                &entry.launch->startBeside(arguments, fmt::format("minimal-{}-{}", minimal, copy));
          }
        }
        started.push_back(std::move(entry));
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "a side-by-side window could not start: %s\n", error.what());
    stopAll();
    return std::nullopt;
  }
  // The least a keep-awake program can cost, in the keeping-awake row's world.
  testing::TestChildProcess* peer = nullptr;
  for (auto& entry : started) {
    if (entry.launch->window() == Window::keepingAwake && peer == nullptr) {
      peer = &entry.launch->startBeside(
          {"/usr/bin/systemd-inhibit", "--what=idle:sleep", "--who=bench",
           "--why=beside the application", "/bin/sleep", "infinity"},
          "systemd-inhibit");
    }
  }
  // Start-up work settles first: on a loaded machine a start was still at work 5 s after it
  // answered.
  std::this_thread::sleep_for(std::chrono::seconds(10));
  const double loadBefore = oneMinuteLoad();
  struct Usages {
    bench::ProcessUsage app;
    std::array<std::array<bench::ProcessUsage, kMinimalCopies>, kMinimalPrograms.size()> minimal;
  };
  const auto usagesOf = [](const Started& entry) {
    const std::string leftOut = entry.launch->window() == Window::clockStorm ? kSteppingThread : "";
    Usages usages{bench::usageOf(entry.launch->pid(), leftOut), {}};
    for (std::size_t minimal = 0; minimal < kMinimalPrograms.size(); ++minimal) {
      for (std::size_t copy = 0; copy < kMinimalCopies; ++copy) {
        usages.minimal[minimal][copy] = bench::usageOf(entry.minimal[minimal][copy]->pid());
      }
    }
    return usages;
  };
  std::vector<Usages> before;
  std::vector<int> noticesBefore;
  for (auto& entry : started) {
    before.push_back(usagesOf(entry));
    noticesBefore.push_back(entry.launch->clockNotices());
  }
  const auto peerBefore = peer ? bench::usageOf(peer->pid()) : bench::ProcessUsage{};
  std::this_thread::sleep_for(std::chrono::seconds(options.idleSeconds));
  const double minutes = options.idleSeconds / 60.0;
  const double nanoseconds = options.idleSeconds * 1e9;
  const auto percentOf = [&](std::uint64_t from, std::uint64_t to) {
    return 100.0 * static_cast<double>(to - from) / nanoseconds;
  };
  const auto perMinute = [&](long from, long to) {
    return static_cast<double>(to - from) / minutes;
  };
  for (std::size_t index = 0; index < started.size(); ++index) {
    auto& entry = started[index];
    auto& figures = entry.row.app;
    const Usages usages = usagesOf(entry);
    const bench::ProcessUsage& after = usages.app;
    const bench::ProcessUsage& start = before[index].app;
    figures.ended = !entry.launch->running();
    figures.measured =
        !figures.ended && after.rssKiB > 0 &&
        std::ranges::all_of(entry.minimal, [](const MinimalCopies& copies) {
          return std::ranges::all_of(copies, [](auto* copy) { return copy->running(); });
        });
    figures.cpuPercent = percentOf(start.cpuNanoseconds, after.cpuNanoseconds);
    figures.cpuMillisecondsPerMinute =
        static_cast<double>(after.cpuNanoseconds - start.cpuNanoseconds) / 1e6 / minutes;
    figures.wakeUpsPerMinute = perMinute(start.voluntarySwitches, after.voluntarySwitches);
    figures.timeslicesPerMinute =
        perMinute(static_cast<long>(start.timeslices), static_cast<long>(after.timeslices));
    figures.rssMB = static_cast<double>(after.rssKiB) / 1024.0;
    figures.pssMB = static_cast<double>(after.pssKiB) / 1024.0;
    figures.anonymousMB = static_cast<double>(after.anonymousKiB) / 1024.0;
    figures.clockNotices = entry.launch->clockNotices() - noticesBefore[index];
    for (std::size_t minimal = 0; minimal < kMinimalPrograms.size(); ++minimal) {
      for (std::size_t copy = 0; copy < kMinimalCopies; ++copy) {
        const auto& from = before[index].minimal[minimal][copy];
        const auto& to = usages.minimal[minimal][copy];
        entry.row.minimalCpuPercent[minimal] +=
            percentOf(from.cpuNanoseconds, to.cpuNanoseconds) / kMinimalCopies;
        entry.row.minimalWakeUpsPerMinute[minimal] +=
            perMinute(from.voluntarySwitches, to.voluntarySwitches) / kMinimalCopies;
      }
    }
    window.rows.push_back(entry.row);
  }
  if (peer) {
    window.peer = true;
    const auto peerAfter = bench::usageOf(peer->pid());
    window.peerCpuPercent = percentOf(peerBefore.cpuNanoseconds, peerAfter.cpuNanoseconds);
    window.peerWakeUpsPerMinute =
        perMinute(peerBefore.voluntarySwitches, peerAfter.voluntarySwitches);
  }
  window.load = bench::loadAverage();
  window.quiet = std::max(loadBefore, oneMinuteLoad()) < 0.5;
  window.processes = bench::processesListed();
  stopAll();
  return window;
}

void printWindow(const WindowFigures& window, int number, const Options& options) {
  std::printf(
      "side-by-side window %d, %d s, %s machine, %zu processes (load average %s at its end)\n",
      number, options.idleSeconds, window.quiet ? "quiet" : "loaded", window.processes,
      window.load.c_str());
  std::printf("  %-44s %9s %8s %9s %7s | %9s %8s %6s | %9s %8s %6s | %s\n", "row", "CPU %",
              "ms/min", "wake/min", "RSS MB", "sd-event %", "wake/min", "ratio", "Qt %", "wake/min",
              "ratio", "target");
  for (const RowFigures& row : window.rows) {
    const std::string label =
        std::string(row.kind->label) + (row.build.empty() ? "" : " (" + row.build + ")");
    if (!row.app.measured) {
      std::printf("  %-44s FAILED: %s\n", label.c_str(),
                  row.app.ended ? "the program ended" : "not measured");
      continue;
    }
    const std::string target = row.kind->ratioTarget > 0 && row.build.empty()
                                   ? fmt::format("<= {:.1f}x", row.kind->ratioTarget)
                                   : "";
    std::printf("  %-44s %9.5f %8.3f %9.1f %7.2f | %9.5f %8.1f %5.1fx | %9.5f %8.1f %5.1fx | %s\n",
                label.c_str(), row.app.cpuPercent, row.app.cpuMillisecondsPerMinute,
                row.app.wakeUpsPerMinute, row.app.rssMB, row.minimalCpuPercent[0],
                row.minimalWakeUpsPerMinute[0], row.ratio(0), row.minimalCpuPercent[1],
                row.minimalWakeUpsPerMinute[1], row.ratio(1), target.c_str());
  }
  if (window.peer) {
    std::printf("  %-44s %9.5f %8s %9.1f\n", "systemd-inhibit", window.peerCpuPercent, "",
                window.peerWakeUpsPerMinute);
  }
  // The storm beside the quiet program it is compared with, in this same window.
  for (const RowFigures& storm : window.rows) {
    if (storm.kind->window != Window::clockStorm || !storm.app.measured) continue;
    for (const RowFigures& off : window.rows) {
      if (off.build != storm.build || off.kind != &rowKinds().front() || !off.app.measured)
        continue;
      std::printf(
          "  %-44s %+.1f wake-ups and %+.3f ms a minute, %.0f \"The clock was set.\" "
          "lines (target: unchanged by steps)\n",
          ("the storm's cost" + (storm.build.empty() ? "" : " (" + storm.build + ")")).c_str(),
          storm.app.wakeUpsPerMinute - off.app.wakeUpsPerMinute,
          storm.app.cpuMillisecondsPerMinute - off.app.cpuMillisecondsPerMinute,
          storm.app.clockNotices);
    }
  }
}

// The medians of the windows of one regime, against the targets.
void printSideBySideTable(const std::vector<WindowFigures>& windows) {
  for (const bool quiet : {true, false}) {
    std::vector<const WindowFigures*> regime;
    for (const auto& window : windows) {
      if (window.quiet == quiet) regime.push_back(&window);
    }
    std::printf("side by side, %s machine: medians of %zu windows\n",
                quiet ? "a quiet" : "a loaded", regime.size());
    if (regime.empty()) continue;
    std::vector<double> peerCpu, peerWakeUps;
    for (const auto* window : regime) {
      if (!window->peer) continue;
      peerCpu.push_back(window->peerCpuPercent);
      peerWakeUps.push_back(window->peerWakeUpsPerMinute);
    }
    if (!peerCpu.empty()) {
      std::printf("  %-44s %.4f %%, %.1f wake-ups/min\n", "systemd-inhibit", median(peerCpu),
                  median(peerWakeUps));
    }
    for (const std::string build : {"", "beside"}) {
      for (const RowKind& kind : rowKinds()) {
        std::vector<double> cpu, ratio, qtRatio, wakeUps, minimalWakeUps, qtWakeUps;
        for (const auto* window : regime) {
          for (const auto& row : window->rows) {
            if (row.kind != &kind || row.build != build || !row.app.measured) continue;
            cpu.push_back(row.app.cpuPercent);
            ratio.push_back(row.ratio(0));
            qtRatio.push_back(row.ratio(1));
            wakeUps.push_back(row.app.wakeUpsPerMinute);
            minimalWakeUps.push_back(row.minimalWakeUpsPerMinute[0]);
            qtWakeUps.push_back(row.minimalWakeUpsPerMinute[1]);
          }
        }
        if (cpu.empty()) continue;
        const std::string label = kind.label + (build.empty() ? "" : " (" + build + ")");
        std::printf(
            "  %-44s %.4f %%, %.1f wake-ups/min; %.1fx the sd-event program (%.1f/min), %.1fx "
            "the Qt one (%.1f/min)",
            label.c_str(), median(cpu), median(wakeUps), median(ratio), median(minimalWakeUps),
            median(qtRatio), median(qtWakeUps));
        if (kind.ratioTarget > 0 && build.empty()) {
          // A window shorter than the timers' period gives no floor to compare with.
          const bool floor = median(ratio) > 0;
          const std::string cpuTarget =
              kind.cpuTarget > 0 ? fmt::format("< {:.2f} % and ", kind.cpuTarget) : "";
          std::printf("   target %s<= %.1fx: %s", cpuTarget.c_str(), kind.ratioTarget,
                      !floor ? "not measured (no floor in the window)"
                      : (kind.cpuTarget <= 0 || median(cpu) < kind.cpuTarget) &&
                              median(ratio) <= kind.ratioTarget
                          ? "met"
                          : "MISSED");
        }
        std::printf("\n");
      }
    }
  }
}

// The runs whose window passed.
std::vector<IdleFigures> measuredOf(const std::vector<IdleFigures>& runs) {
  std::vector<IdleFigures> measured;
  std::copy_if(runs.begin(), runs.end(), std::back_inserter(measured),
               [](const IdleFigures& run) { return run.measured; });
  return measured;
}

double medianOf(const std::vector<IdleFigures>& runs, double IdleFigures::*field) {
  std::vector<double> values;
  for (const auto& run : runs) values.push_back(run.*field);
  return median(values);
}

void printCode(const std::vector<IdleFigures>& counted) {
  std::printf("  %-26s median %.0f lines of 64 bytes in %.0f pages of 4 KiB (callgrind)\n",
              "code run in the window", medianOf(counted, &IdleFigures::codeLines),
              medianOf(counted, &IdleFigures::codePages));
}

// Prints the figures of the runs that measured something; false, saying so, when none did.
bool printIdle(const std::string& title, const std::vector<IdleFigures>& all,
               const std::vector<IdleFigures>& callgrindRuns, const Options& options) {
  const auto runs = measuredOf(all);
  const auto row = [&](const char* what, double IdleFigures::*field, const char* format) {
    std::vector<double> values;
    for (const auto& run : runs) values.push_back(run.*field);
    std::printf("  %-26s min ", what);
    std::printf(format, minimum(values));
    std::printf(", median ");
    std::printf(format, median(values));
    std::printf("\n");
  };
  std::printf("%s; load average %s\n", title.c_str(), bench::loadAverage().c_str());
  if (runs.empty()) {
    std::printf("  FAILED: none of the %zu runs measured anything (see the errors above)\n",
                all.size());
    return false;
  }
  if (runs.size() < all.size()) {
    std::printf("  %zu of the %zu runs failed and are left out\n", all.size() - runs.size(),
                all.size());
  }
  row("idle CPU, % of one core", &IdleFigures::cpuPercent, "%.5f");
  row("idle CPU, ms per minute", &IdleFigures::cpuMillisecondsPerMinute, "%.3f");
  row("wake-ups per minute", &IdleFigures::wakeUpsPerMinute, "%.1f");
  row("timeslices per minute", &IdleFigures::timeslicesPerMinute, "%.1f");
  row("RSS idle, MB", &IdleFigures::rssMB, "%.2f");
  row("PSS idle, MB", &IdleFigures::pssMB, "%.2f");
  row("memory of its own, MB", &IdleFigures::anonymousMB, "%.2f");
  const auto& own = runs.back().ownMemory;
  std::printf("  %-26s heap %.2f, unnamed %.2f, Qt's files %.2f, other files %.2f (last run)\n",
              "  of which, MB", own.heapKiB / 1024.0, own.unnamedKiB / 1024.0,
              own.toolkitKiB / 1024.0, own.otherFilesKiB / 1024.0);
  if (runs.front().openRssMB > 0) {
    row("RSS, its windows open, MB", &IdleFigures::openRssMB, "%.2f");
    row("PSS, its windows open, MB", &IdleFigures::openPssMB, "%.2f");
    row("wake-ups/min, settings open", &IdleFigures::openWakeUpsPerMinute, "%.1f");
  }
  if (runs.front().clockNotices > 0 || title.find("storm") != std::string::npos) {
    row("\"The clock was set.\" lines", &IdleFigures::clockNotices, "%.0f");
  }
  row("systemd-inhibit: CPU, %", &IdleFigures::peerCpuPercent, "%.5f");
  row("systemd-inhibit: wake-ups", &IdleFigures::peerWakeUpsPerMinute, "%.1f");
  const auto ended = std::count_if(all.begin(), all.end(), [](auto& run) { return run.ended; });
  if (ended > 0) std::printf("  the program ended during %zd of the runs\n", ended);
  const auto counted = measuredOf(callgrindRuns);
  if (counted.empty()) return callgrindRuns.empty();
  std::vector<double> instructions;
  for (const auto& run : counted) instructions.push_back(run.instructionsPerMinute);
  std::printf("  %-26s min %.0f, median %.0f (callgrind, %d s windows)\n",
              "instructions per minute", minimum(instructions), median(instructions),
              options.callgrindSeconds);
  printCode(counted);
  return true;
}

// Every part's runs, for the closing table.
struct Parts {
  std::vector<IdleFigures> off, on, awake, storm, firstLaunch;
};

void printTable(const std::vector<WindowFigures>& windows, const Parts& parts) {
  std::printf("against the targets, as a desktop user (uid %d); load average %s\n",
              static_cast<int>(::getuid()), bench::loadAverage().c_str());
  printSideBySideTable(windows);
  std::vector<double> rss, pss, own;
  for (const auto& window : windows) {
    for (const auto& row : window.rows) {
      if (row.build.empty() && row.kind == &rowKinds().front() && row.app.measured) {
        rss.push_back(row.app.rssMB);
        pss.push_back(row.app.pssMB);
        own.push_back(row.app.anonymousMB);
      }
    }
  }
  if (!rss.empty()) {
    std::printf("  %-34s %.2f MB (PSS %.2f)   target < 12 MB   %s\n",
                "RSS at a login start, no window", median(rss), median(pss),
                median(rss) < 12 ? "met" : "MISSED");
  } else {
    std::printf("  %-34s not measured\n", "RSS at a login start, no window");
  }
  const auto launched = measuredOf(parts.firstLaunch);
  if (!own.empty() && !launched.empty()) {
    std::printf("  %-34s %.2f MB, against %.2f MB before any window (RSS %.2f MB)\n",
                "own memory after the windows close", medianOf(launched, &IdleFigures::anonymousMB),
                median(own), medianOf(launched, &IdleFigures::rssMB));
    std::printf("  %-34s %.1f a minute   target <= 10   %s\n", "wake-ups, settings window open",
                medianOf(launched, &IdleFigures::openWakeUpsPerMinute),
                medianOf(launched, &IdleFigures::openWakeUpsPerMinute) <= 10 ? "met" : "MISSED");
  } else {
    std::printf("  %-34s not measured\n", "own memory after the windows close");
  }
  std::printf(
      "  (the process scan: process_sampler_bench above; the guard: guard_resources_bench)\n");
}

}  // namespace

int main(int argc, char** argv) {
  // The arguments lie end to end, each behind its terminator.
  ownArguments = {argv[0],
                  static_cast<std::size_t>(argv[argc - 1] + std::strlen(argv[argc - 1]) - argv[0])};
  Options options;
  for (int index = 1; index < argc; ++index) {
    const std::string flag = argv[index];
    if (flag == "--quick") {
      options.quick = true;
      // Still two of the hub's 60 s ticks a window, one under callgrind: a shorter window can
      // hold none and compare only the 30 s look with the minimal programs'.
      options.idleSeconds = 120;
      options.requests = 200;
      options.callgrindSeconds = 60;
      options.toolRuns = 100;
      continue;
    }
    const bool hasValue = index + 1 < argc;
    const int value = hasValue ? std::atoi(argv[index + 1]) : -1;
    if (flag == "--idle-seconds" && value > 0) {
      options.idleSeconds = value;
    } else if (flag == "--runs" && value > 0) {
      options.runs = value;
    } else if (flag == "--requests" && value >= 0) {
      options.requests = value;
    } else if (flag == "--callgrind-seconds" && value >= 0) {
      options.callgrindSeconds = value;
    } else if (flag == "--tool-runs" && value >= 0) {
      options.toolRuns = value;
    } else if (flag == "--app" && hasValue) {
      options.program = argv[index + 1];
    } else if (flag == "--only" && hasValue) {
      options.only = argv[index + 1];
    } else if (flag == "--tool" && hasValue) {
      options.tool = argv[index + 1];
    } else if (flag == "--beside" && hasValue) {
      options.beside = argv[index + 1];
    } else if (flag == "--keep-dumps" && hasValue) {
      options.keepDumps = argv[index + 1];
    } else if (flag == "--callgrind-awake") {
      options.callgrindAwake = true;
      continue;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--quick] [--idle-seconds N] [--runs N] [--requests N] "
                   "[--callgrind-seconds N] [--tool-runs N] "
                   "[--only idle|awake|storm|processes|first-launch] [--app PROGRAM] "
                   "[--tool PROGRAM] [--beside PROGRAM] [--keep-dumps FOLDER] "
                   "[--callgrind-awake]\n",
                   argv[0]);
      return 2;
    }
    ++index;
  }
  // Each line as it comes, also into a file or a pipe: a long run shows how far it got.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // A desktop's locale, unless the caller gives one.
  ::setenv("LANG", "en_US.UTF-8", 0);
  try {
    int failed = 0;
    Parts parts;
    const auto wanted = [&](const char* part) {
      return options.only.empty() || options.only == part;
    };
    // Every idle row side by side, each beside its minimal program, in each window.
    std::vector<WindowFigures> windows;
    const auto measureWindow = [&](std::size_t processes) {
      auto window = sideBySide(options, processes);
      if (!window) {
        failed = 1;
        return;
      }
      printWindow(*window, static_cast<int>(windows.size()) + 1, options);
      failed |= std::ranges::any_of(window->rows, [](auto& row) { return !row.app.measured; });
      windows.push_back(std::move(*window));
    };
    for (int index = 0;
         (wanted("idle") || wanted("awake") || wanted("storm")) && index < options.runs; ++index) {
      measureWindow(0);
    }
    // Automatic keep-awake on over a larger table, one window for each size; a quick run
    // takes one of each.
    for (int index = 0; wanted("processes") && index < (options.quick ? 1 : options.runs);
         ++index) {
      for (const std::size_t processes : kCrowdSizes) measureWindow(processes);
    }
    if (wanted("idle")) {
      // Requests and the tool, against a program started for them alone.
      Options requests = options;
      requests.idleSeconds = 1;
      IdleFigures ignored;
      failed |= run(requests, false, Window::idle, true, ignored);
      for (const bool automation : {false, true}) {
        std::vector<IdleFigures> callgrindRuns;
        for (int index = 0; options.callgrindSeconds > 0 && index < options.runs; ++index) {
          failed |=
              run(options, automation, Window::callgrind, false, callgrindRuns.emplace_back());
        }
        const auto counted = measuredOf(callgrindRuns);
        if (counted.empty()) continue;
        std::printf(
            "automation %s: instructions per minute, min %.0f, median %.0f (callgrind, "
            "%d s windows)\n",
            automation ? "on" : "off", minimum([&] {
              std::vector<double> values;
              for (const auto& run : counted) values.push_back(run.instructionsPerMinute);
              return values;
            }()),
            medianOf(counted, &IdleFigures::instructionsPerMinute), options.callgrindSeconds);
        printCode(counted);
      }
    }
    if (wanted("first-launch")) {
      if (!testing::XvfbDisplay::available()) {
        std::printf("after a first launch: FAILED: no Xvfb to show its windows on\n");
        failed = 1;
      } else {
        parts.firstLaunch.resize(static_cast<std::size_t>(options.runs));
        for (auto& figures : parts.firstLaunch) {
          failed |= run(options, false, Window::firstLaunch, false, figures);
        }
        failed |= !printIdle(fmt::format("automation off, after a first launch on an Xvfb screen "
                                         "whose windows were closed: {} runs idle {} s each "
                                         "(target: memory of its own as before any window)",
                                         parts.firstLaunch.size(), options.idleSeconds),
                             parts.firstLaunch, {}, options);
      }
    }
    printTable(windows, parts);
    return failed;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
