#include "platform/qt/window_flags.h"

namespace vigilix::platform {

Qt::WindowFlags windowFlagsFor(const RenderedWindow& window) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (window.closable) flags |= Qt::WindowCloseButtonHint;
  // A sheet or an alert goes with its window; only a window of its own is minimised.
  if (window.miniaturizable && window.kind == RenderedWindow::Kind::Panel)
    flags |= Qt::WindowMinimizeButtonHint;
  return flags;
}

}  // namespace vigilix::platform
