// The least a program with the application's timers can cost: an sd-event loop holding a
// session and a system bus connection, woken by the same repeating timers and doing nothing
// else, or, for the protection's read-back, one asynchronous ListInhibitors call to logind whose
// rows it reads to find its own lock, as any program that checks its lock must.
// The bench runs it beside each idle row, in the same window, as the floor that row is
// compared with.
// Usage: minimal_timers [--every SECONDS]... [--list-locks-every SECONDS]
// [--look-at-processes-every SECONDS] [--inhibit WHAT]
#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "minimal_process_look.h"

namespace {

constexpr std::uint64_t kMicroseconds = 1'000'000;
// As loose as the application's hub tick allows its own to be (50 ms).
constexpr std::uint64_t kAccuracy = 50'000;

struct Timer {
  std::uint64_t every = 0;  // microseconds
  bool listLocks = false;
  MinimalProcessLook* processes = nullptr;
  sd_bus* system = nullptr;
};

// Whether this program took a lock, whose absence from logind's rows it then reports.
bool lockTaken = false;

// Each row read in place, field by field, and let go unless it is this program's lock.
int listed(sd_bus_message* reply, void*, sd_bus_error*) {
  static const auto self = static_cast<std::uint32_t>(::getpid());
  int found = 0;
  if (sd_bus_message_enter_container(reply, 'a', "(ssssuu)") <= 0) return 0;
  while (sd_bus_message_enter_container(reply, 'r', "ssssuu") > 0) {
    const char* texts[4] = {};
    std::uint32_t numbers[2] = {};
    for (const char*& text : texts) sd_bus_message_read_basic(reply, 's', &text);
    for (std::uint32_t& number : numbers) sd_bus_message_read_basic(reply, 'u', &number);
    sd_bus_message_exit_container(reply);
    found += numbers[1] == self ? 1 : 0;
  }
  sd_bus_message_exit_container(reply);
  if (lockTaken && found == 0) std::fputs("minimal_timers: logind lists no lock of ours\n", stderr);
  return 0;
}

int fired(sd_event_source* source, std::uint64_t due, void* data) {
  auto* timer = static_cast<Timer*>(data);
  if (timer->processes != nullptr) timer->processes->look();
  if (timer->listLocks && timer->system != nullptr) {
    sd_bus_call_method_async(timer->system, nullptr, "org.freedesktop.login1",
                             "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                             "ListInhibitors", listed, nullptr, "");
  }
  sd_event_source_set_time(source, due + timer->every);
  return sd_event_source_set_enabled(source, SD_EVENT_ON);
}

int fail(const char* what, int error) {
  std::fprintf(stderr, "minimal_timers: %s: %s\n", what, std::strerror(-error));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Timer> timers;
  std::string inhibit;
  MinimalProcessLook processes;
  for (int index = 1; index + 1 < argc; index += 2) {
    const std::string flag = argv[index];
    const double seconds = std::atof(argv[index + 1]);
    if (flag == "--every" && seconds > 0) {
      timers.push_back({static_cast<std::uint64_t>(seconds * kMicroseconds)});
    } else if (flag == "--list-locks-every" && seconds > 0) {
      timers.push_back({static_cast<std::uint64_t>(seconds * kMicroseconds), true});
    } else if (flag == "--look-at-processes-every" && seconds > 0) {
      timers.push_back({static_cast<std::uint64_t>(seconds * kMicroseconds), false, &processes});
    } else if (flag == "--inhibit") {
      inhibit = argv[index + 1];
    } else {
      std::fprintf(stderr,
                   "usage: %s [--every S]... [--list-locks-every S] [--look-at-processes-every S] "
                   "[--inhibit WHAT]\n",
                   argv[0]);
      return 2;
    }
  }
  sd_event* loop = nullptr;
  sd_bus* session = nullptr;
  sd_bus* system = nullptr;
  if (int error = sd_event_default(&loop); error < 0) return fail("event loop", error);
  if (int error = sd_bus_open_user(&session); error < 0) return fail("session bus", error);
  if (int error = sd_bus_open_system(&system); error < 0) return fail("system bus", error);
  sd_bus_attach_event(session, loop, 0);
  sd_bus_attach_event(system, loop, 0);
  int lock = -1;
  if (!inhibit.empty()) {
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    if (sd_bus_call_method(system, "org.freedesktop.login1", "/org/freedesktop/login1",
                           "org.freedesktop.login1.Manager", "Inhibit", &error, &reply, "ssss",
                           inhibit.c_str(), "minimal", "beside the application", "block") < 0 ||
        sd_bus_message_read(reply, "h", &lock) < 0) {
      std::fprintf(stderr, "minimal_timers: no lock: %s\n", error.message ? error.message : "");
      return 1;
    }
    lock = ::dup(lock);
    lockTaken = true;
    sd_bus_message_unref(reply);
  }
  std::uint64_t now = 0;
  sd_event_now(loop, CLOCK_MONOTONIC, &now);
  for (Timer& timer : timers) {
    timer.system = system;
    if (int error = sd_event_add_time(loop, nullptr, CLOCK_MONOTONIC, now + timer.every, kAccuracy,
                                      fired, &timer);
        error < 0)
      return fail("timer", error);
  }
  // Every source made above is floating: it lives as long as the loop.
  const int result = sd_event_loop(loop);
  if (lock >= 0) ::close(lock);
  return result < 0 ? fail("loop", result) : 0;
}
