#include "agentsettings/agent_hook_features.h"

#include "agentsettings/agent_hook_health.h"
#include "agentsettings/agent_settings_section.h"
#include "agentsettings/agent_tool_versions.h"
#include "keepawake/health_registry.h"
#include "platform/runloop/main_thread_check.h"

namespace vigilix {

std::function<std::shared_ptr<platform::View>()> installAgentHookFeatures() {
  VIGILIX_DCHECK_MAIN_THREAD();
  VGXHealthRegistry::registerProvider(VGXAgentHookHealth::healthLines);
  // Asked off the main loop from launch on, so that versions are known when first looked at.
  for (const VGXAgentTool tool : kAllAgentTools)
    (void)VGXAgentToolVersions::shared()->programs(tool);
  return []() -> std::shared_ptr<platform::View> { return VGXAgentSettingsSection::make(); };
}

}  // namespace vigilix
