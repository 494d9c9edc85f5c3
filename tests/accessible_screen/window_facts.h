#pragma once

#include <string>
#include <vector>

namespace vigilix::testing {

// What the desktop learns of one of a program's mapped top-level windows
// from its X properties.
struct WindowFacts {
  std::string title;         // WM_NAME
  std::string className;     // WM_CLASS's class
  int iconPixels = 0;        // _NET_WM_ICON's pixels, all sizes together
  bool resizable = false;    // WM_NORMAL_HINTS' least size below its most
  bool minimisable = false;  // _MOTIF_WM_HINTS offers minimising
  int width = 0;
  int height = 0;
};

// The mapped top-level windows of `display` whose WM_CLASS names are
// `instance` (the program's name), bottom to top; none without the display.
std::vector<WindowFacts> windowFacts(const std::string& display, const std::string& instance);

}  // namespace vigilix::testing
