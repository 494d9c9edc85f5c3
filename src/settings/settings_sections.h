#pragma once

#include <functional>
#include <memory>

#include "platform/ui/view.h"

namespace vigilix {

// A section that a feature outside the settings panes adds to one: a new view on every call.
using VGXSettingsSectionFactory = std::function<std::shared_ptr<platform::View>()>;

// What the launch's features add to the settings panes, filled as they install; an empty
// factory leaves a line in the section's place.
struct VGXSettingsSections {
  VGXSettingsSectionFactory closedLid;  // the General pane's
  VGXSettingsSectionFactory agents;     // the Triggers pane's AI Agents section
  VGXSettingsSectionFactory chat;       // the Triggers pane's chat app section
  // The backup trigger is installed: the Triggers pane offers its condition, where otherwise a
  // line says which version has it.
  bool backupCondition = false;
};

}  // namespace vigilix
