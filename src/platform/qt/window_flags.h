#pragma once

#include <Qt>

#include "platform/ui/rendered_window.h"

namespace vigilix::platform {

// The frame the desktop draws around a model window: a title, and the
// buttons the model offers (a settings window can be minimised like the
// desktop's own).
Qt::WindowFlags windowFlagsFor(const RenderedWindow& window);

}  // namespace vigilix::platform
