#pragma once

// What a running process has cost so far, read from outside through /proc.

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vigilix::bench {

struct ProcessUsage {
  std::uint64_t cpuNanoseconds = 0;  // time on a CPU, every thread (schedstat)
  std::uint64_t timeslices = 0;      // times a thread was put on a CPU (schedstat)
  long voluntarySwitches = 0;        // sleeps that ended in a wake-up, every thread
  long rssKiB = 0;
  long pssKiB = 0;        // shared pages divided among the processes that map them
  long anonymousKiB = 0;  // pages of its own: heap, stacks, and file pages it wrote
  long peakRssKiB = 0;
};

// Where a process's own memory (anonymous pages, in KiB) lies, by kind of mapping.
struct OwnMemory {
  long heapKiB = 0;        // [heap]: the main arena
  long unnamedKiB = 0;     // mappings without a file: other arenas, thread stacks, caches
  long toolkitKiB = 0;     // files of Qt and the libraries only it brings (relocated pages)
  long otherFilesKiB = 0;  // pages written in the files of the program and its other libraries
};
OwnMemory ownMemoryOf(pid_t pid);

// `leftOut` names a thread (by its name in the process table) whose costs are not counted.
ProcessUsage usageOf(pid_t pid, const std::string& leftOut = {});

// Each thread's wake-ups so far, by its id. A sum over the threads goes back when one ends,
// so a short window compares thread by thread: a thread born in it counts from 0.
std::map<pid_t, long> wakeUpsByThread(pid_t pid);
long wakeUpsSince(const std::map<pid_t, long>& before, pid_t pid);

// The machine's load averages over 1, 5 and 15 minutes ("0.52 0.61 0.70"), printed beside
// the timings: on a shared machine they say how far to trust them.
std::string loadAverage();

// The value at `share` (0..1) of the sorted values; 0 for none.
double percentile(std::vector<double> values, double share);
// The middle value, or the mean of the two middle ones: the higher of two windows would
// judge by the worse one alone.
double median(std::vector<double> values);
inline double minimum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

}  // namespace vigilix::bench
