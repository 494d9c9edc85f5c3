#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "dbus/test_child_process.h"

namespace vigilix::testing {

class XvfbScreen;

// xfwm4 managing `screen`, as on an Xfce desktop: it frames, places and
// activates the windows, and gives the keyboard to the active one. Needs the
// settings daemon the panel host starts. Throws std::runtime_error with its
// log when it does not take the screen in time.
class WindowManager {
 public:
  WindowManager(const std::filesystem::path& folder, const XvfbScreen& screen);
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  std::string log() const;

 private:
  std::filesystem::path logFile_;
  std::optional<TestChildProcess> process_;
};

}  // namespace vigilix::testing
