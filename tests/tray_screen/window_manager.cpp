#include "tray_screen/window_manager.h"

#include <chrono>
#include <stdexcept>
#include <vector>

#include "tray_screen/xvfb_screen.h"

namespace vigilix::testing {

WindowManager::WindowManager(const std::filesystem::path& folder, const XvfbScreen& screen)
    : logFile_(folder / "xfwm4.log") {
  // No compositor: Xvfb has no GL, and the screenshots read the windows themselves.
  process_.emplace(std::vector<std::string>{"/usr/bin/xfwm4", "--compositor=off",
                                            "--display=" + screen.display()},
                   logFile_);
  if (!waitUntil([&] { return screen.hasWindowManager() || !process_->running(); },
                 std::chrono::seconds(30)) ||
      !screen.hasWindowManager())
    throw std::runtime_error("xfwm4 did not take the screen:\n" + log());
}

std::string WindowManager::log() const { return "--- xfwm4\n" + readFile(logFile_); }

}  // namespace vigilix::testing
