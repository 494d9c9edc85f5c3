#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vigilix::platform {

// The file name of an executable as /proc/<pid>/exe names it; a replaced one reads as
// "<path> (deleted)". None when that leaves nothing.
std::optional<std::string> executableName(std::string_view target);

// Whether a program of that file name runs the programs it is given (python3.11, perl, sh,
// java ...): what runs in it is named by the script, or by the desktop's launcher.
bool isInterpreter(std::string_view programName);
// The interpreter's name without its version ("python" for python3.11, "node" for nodejs);
// empty for a program that is none.
std::string_view interpreterFamily(std::string_view programName);

// The file name of the script (or java's "-jar" archive) that an interpreter's argument vector
// gives it to run, past its options; empty when it runs code given inline, a module or nothing.
std::string scriptNamed(const std::vector<std::string>& arguments, std::string_view interpreter);

// The desktop id (the entry's file name without ".desktop") that the session's launcher
// gave a process, read from its /proc/<pid>/cgroup: the desktops start a program in a unit
// "app-[<launcher>-]<desktop id>-<random>.scope" or "app-[<launcher>-]<desktop id>[@<random>]
// .service", a '-' of the id written "\x2d". None when the process lives in no such unit.
std::optional<std::string> launchedDesktopId(std::string_view cgroupFile);

// The application id of the Flatpak app a process belongs to, read from its /proc/<pid>/cgroup:
// Flatpak runs each app in a unit "app-flatpak-<app id>-<number>.scope". None outside one.
std::optional<std::string> flatpakAppId(std::string_view cgroupFile);

// What runs in one process, from what its /proc folder tells.
struct ProcessFacts {
  // The target of its exe link; none when that cannot be read (another user's process).
  std::optional<std::string_view> executable;
  // Its argument vector, first element included.
  const std::vector<std::string>& arguments;
  // The kernel's name for it (comm): the first 15 bytes of the file name it was started by,
  // which for a script is the script's, not its interpreter's.
  std::string_view kernelName;
};

// Whether the desktop entry of that id starts its program through an interpreter: only
// then is the launcher's unit the program's own, not that of a terminal or an editor that
// started the interpreter among its children.
using StartsInterpreter = std::function<bool(std::string_view desktopId)>;

// What naming an interpreter's process may look up, asked only for such a process.
struct LaunchLookups {
  // The text of its /proc/<pid>/cgroup; none when it cannot be read.
  std::function<std::optional<std::string>()> cgroupFile;
  StartsInterpreter startsInterpreter;
};

// The identifier of a process: the script an interpreter runs (an argument the kernel's
// name confirms, else the first its options leave; java's "-jar" archive), else for an
// interpreter the desktop id its launcher gave it, else the executable's file name, or when
// that cannot be read the first argument's if the kernel's name confirms it. None for a
// process that tells nothing.
std::optional<std::string> processIdentifier(const ProcessFacts& facts,
                                             const LaunchLookups& lookups);

}  // namespace vigilix::platform
