// `vigilix-control`: shows keep-awake from the state the application shares (while it runs) and
// switches it by asking the application, which answers with a refusal or writes the state; a
// switch starts the application first (D-Bus activation), and says so when it cannot.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "controls/control_command.h"
#include "controls/control_state.h"
#include "platform/dbus/bus_arguments.h"
#include "platform/dbus/bus_connection.h"
#include "platform/defaults/user_defaults.h"
#include "platform/runloop/clock.h"

namespace {

constexpr const char* kApplicationName = "run.tarvo.vigilix";
constexpr const char* kActionsPath = "/run/tarvo/vigilix/Actions";
constexpr const char* kActionsInterface = "run.tarvo.vigilix.Actions";

bool applicationRuns(const vigilix::platform::BusConnection& bus) {
  const auto owned = vigilix::platform::readReply<bool>(
      bus.call(vigilix::platform::busDaemonMethod("NameHasOwner"),
               [](vigilix::platform::BusArgumentWriter& out) { out.string(kApplicationName); }));
  return owned.value_or(false);
}

// Starts the application unless it runs; the bus answers once it owns its name. The bus
// refuses to start a name that no service file of its own provides, even one that is owned
// (a build tree, a prefix it does not search), so a running application is asked about first.
bool applicationStarted(const vigilix::platform::BusConnection& bus) {
  if (applicationRuns(bus)) return true;
  const auto started = bus.call(
      vigilix::platform::busDaemonMethod("StartServiceByName"),
      [](vigilix::platform::BusArgumentWriter& out) { out.string(kApplicationName).uint32(0); });
  return started.has_value();
}

// The application's answer to a switch: its refusal's text, none when it took it.
std::optional<std::string> askApplication(const vigilix::platform::BusConnection& bus, bool on) {
  const auto answer =
      bus.call({kApplicationName, kActionsPath, kActionsInterface, "SetKeepAwakeControl"},
               [on](vigilix::platform::BusArgumentWriter& out) { out.boolean(on); });
  if (answer) return std::nullopt;
  return answer.error().message.empty() ? answer.error().description() : answer.error().message;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vigilix;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const bool switching = std::ranges::any_of(
      arguments, [](const std::string& argument) { return argument == "on" || argument == "off"; });
  auto bus = platform::BusConnection::open(platform::BusKind::Session);
  if (switching && (!bus || !applicationStarted(*bus))) {
    std::fputs(
        "vigilix-control: Vigilix is not running and could not be started, so nothing "
        "changed.\n",
        stderr);
    return 1;
  }
  ControlApplication application;
  if (bus) {
    application.runs = [&bus] { return applicationRuns(*bus); };
    application.ask = [&bus](bool on) { return askApplication(*bus, on); };
  }
  const auto suite = platform::UserDefaults::suite(VGXControlState::appGroup);
  const auto result =
      runControlCommand(arguments, suite.get(), platform::Clock::current().now(), application);
  std::fputs(result.output.c_str(), stdout);
  std::fputs(result.error.c_str(), stderr);
  return result.exitCode;
}
