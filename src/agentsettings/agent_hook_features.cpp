#include "agentsettings/agent_hook_features.h"

#include "agentsettings/agent_hook_health.h"
#include "agentsettings/agent_settings_section.h"
#include "keepawake/health_registry.h"

namespace vigilix {

std::function<std::shared_ptr<platform::View>()> installAgentHookFeatures() {
  VGXHealthRegistry::registerProvider(VGXAgentHookHealth::healthLines);
  return []() -> std::shared_ptr<platform::View> { return VGXAgentSettingsSection::make(); };
}

}  // namespace vigilix
