#include "process_usage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vigilix::bench {
namespace {

std::string readText(const std::filesystem::path& file) {
  std::ifstream stream(file);
  return std::string((std::istreambuf_iterator<char>(stream)), {});
}

// The number after "key:" on its line, or -1.
long fieldOf(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key + ":", 0) == 0)
      return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
  }
  return -1;
}

}  // namespace

std::string loadAverage() {
  std::istringstream fields(readText("/proc/loadavg"));
  std::string one, five, fifteen;
  fields >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

ProcessUsage usageOf(pid_t pid, const std::string& leftOut) {
  const std::filesystem::path folder = "/proc/" + std::to_string(pid);
  ProcessUsage usage;
  // A process's own schedstat is its first thread's; a helper thread's timer wakes the machine
  // too, so every thread counts.
  for (const auto& task : std::filesystem::directory_iterator(folder / "task")) {
    if (!leftOut.empty() && readText(task.path() / "comm") == leftOut + "\n") continue;
    std::istringstream schedstat(readText(task.path() / "schedstat"));
    std::uint64_t onCpu = 0, waiting = 0, slices = 0;
    if (schedstat >> onCpu >> waiting >> slices) {
      usage.cpuNanoseconds += onCpu;
      usage.timeslices += slices;
    }
    usage.voluntarySwitches +=
        std::max(0L, fieldOf(readText(task.path() / "status"), "voluntary_ctxt_switches"));
  }
  const std::string rollup = readText(folder / "smaps_rollup");
  usage.rssKiB = fieldOf(rollup, "Rss");
  usage.pssKiB = fieldOf(rollup, "Pss");
  usage.anonymousKiB = fieldOf(rollup, "Anonymous");
  usage.peakRssKiB = fieldOf(readText(folder / "status"), "VmHWM");
  return usage;
}

std::map<pid_t, long> wakeUpsByThread(pid_t pid) {
  std::map<pid_t, long> threads;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(
           std::filesystem::path("/proc/" + std::to_string(pid)) / "task", error)) {
    const long switches = fieldOf(readText(task.path() / "status"), "voluntary_ctxt_switches");
    if (switches >= 0) threads[std::atoi(task.path().filename().c_str())] = switches;
  }
  return threads;
}

long wakeUpsSince(const std::map<pid_t, long>& before, pid_t pid) {
  long total = 0;
  for (const auto& [thread, switches] : wakeUpsByThread(pid)) {
    const auto earlier = before.find(thread);
    total += switches - (earlier == before.end() ? 0 : earlier->second);
  }
  return total;
}

OwnMemory ownMemoryOf(pid_t pid) {
  std::istringstream lines(readText("/proc/" + std::to_string(pid) + "/smaps"));
  OwnMemory memory;
  long* into = &memory.unnamedKiB;
  for (std::string line; std::getline(lines, line);) {
    const auto dash = line.find('-');
    if (dash != std::string::npos && dash > 0 &&
        line.find_first_not_of("0123456789abcdef") == dash) {
      // "start-end perms offset dev inode path": the path, if any, follows the inode.
      std::istringstream fields(line);
      std::string range, perms, offset, device, inode, path;
      fields >> range >> perms >> offset >> device >> inode;
      std::getline(fields >> std::ws, path);
      const bool toolkit = path.find("libQt") != std::string::npos ||
                           path.find("qt-renderer") != std::string::npos ||
                           path.find("/qt6/") != std::string::npos ||
                           path.find("/qt5/") != std::string::npos;
      into = path == "[heap]"                 ? &memory.heapKiB
             : path.empty() || path[0] == '[' ? &memory.unnamedKiB
             : toolkit                        ? &memory.toolkitKiB
                                              : &memory.otherFilesKiB;
    } else if (line.rfind("Anonymous:", 0) == 0) {
      *into += std::strtol(line.c_str() + 10, nullptr, 10);
    }
  }
  return memory;
}

double percentile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace vigilix::bench
