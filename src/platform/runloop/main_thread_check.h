#pragma once

#include <cstdio>
#include <cstdlib>
#include <source_location>

namespace vigilix::platform {

// Stops the program, naming `caller`, unless it runs on the main thread (under the test
// platform: the test's thread outside other queues' tasks). Reached through
// VIGILIX_DCHECK_MAIN_THREAD(), which debug builds keep and release builds drop.
void checkMainThread(std::source_location caller = std::source_location::current());

// Inline, for code that must not link the run loop (the renderer module would carry a second
// copy of its state) and so answers for itself whether it is on the main thread.
[[noreturn]] inline void stopOffMainThread(
    std::source_location caller = std::source_location::current()) {
  // Straight to stderr: the logger may itself be what the wrong thread is racing with.
  std::fprintf(stderr, "%s:%u: %s called off the main thread\n", caller.file_name(),
               static_cast<unsigned>(caller.line()), caller.function_name());
  std::abort();
}

}  // namespace vigilix::platform

#ifdef NDEBUG
#define VIGILIX_DCHECK_IS_ON 0
#define VIGILIX_DCHECK_MAIN_THREAD() static_cast<void>(0)
#define VIGILIX_DCHECK_MAIN_THREAD_AS(onMainThread) static_cast<void>(0)
#else
#define VIGILIX_DCHECK_IS_ON 1
#define VIGILIX_DCHECK_MAIN_THREAD() ::vigilix::platform::checkMainThread()
#define VIGILIX_DCHECK_MAIN_THREAD_AS(onMainThread) \
  ((onMainThread) ? static_cast<void>(0) : ::vigilix::platform::stopOffMainThread())
#endif
