#pragma once

#include <functional>
#include <memory>

#include "platform/ui/view.h"

namespace vigilix {

// Once, at launch, before any settings window: registers the agent hooks' health lines and
// answers the factory of the AI Agents settings section, for the Triggers pane. Main thread.
std::function<std::shared_ptr<platform::View>()> installAgentHookFeatures();

}  // namespace vigilix
