#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/date.h"

namespace vigilix {

namespace platform {
class UserDefaults;
}

// What `vigilix-control` prints and how it ends.
struct ControlCommandResult {
  int exitCode = 0;
  std::string output;  // standard output
  std::string error;   // standard error
};

// What the command asks the running application; an empty member is not asked.
struct ControlApplication {
  // Whether the application runs: the state a killed one left behind is not in force.
  std::function<bool()> runs;
  // Asks it to switch; its refusal in its words, none when it took the request.
  std::function<std::optional<std::string>(bool on)> ask;
};

// The keep-awake control: no argument prints the toggle's label, `--json` the
// state, from the app-group suite ("Off" while the application does not run).
// `on` / `off` asks the application and, once it took the request, prints the
// state it wrote; a refusal is printed with exit status 1. Without `ask`, the
// request goes through the suite and the system-wide request, leaving an
// optimistic state the application's true one replaces. `suite` is nullptr
// when the suite cannot be opened; the request is announced all the same.
ControlCommandResult runControlCommand(const std::vector<std::string>& arguments,
                                       platform::UserDefaults* suite, platform::Date now,
                                       const ControlApplication& application = {});

}  // namespace vigilix
