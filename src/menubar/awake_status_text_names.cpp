#include <algorithm>
#include <map>
#include <mutex>

#include "agenttools/agent_tool_table.h"
#include "menubar/awake_status_text.h"
#include "platform/base/text.h"
#include "platform/system/running_applications.h"

namespace vigilix {
std::string AwakeStatusText::agentDisplayName(const std::string& tool) {
  const VGXAgentToolFacts* row = agentToolFacts(tool);
  return row ? row->displayName : tool;
}

std::string AwakeStatusText::appNameAmongRunningApplications(
    const std::string& bundleIdentifier, const std::vector<RunningAppName>& running) {
  auto exact = std::find_if(running.begin(), running.end(), [&](const RunningAppName& app) {
    return app.bundleIdentifier == bundleIdentifier;
  });
  if (exact != running.end() && !exact->localizedName.empty()) return exact->localizedName;
  for (const RunningAppName& app : running) {
    if (!app.localizedName.empty() &&
        platform::equalsIgnoringCase(app.bundleIdentifier, bundleIdentifier)) {
      return app.localizedName;
    }
  }
  return bundleIdentifier;
}

std::string AwakeStatusText::defaultAppName(const std::string& bundleIdentifier) {
  std::vector<RunningAppName> running;
  for (const auto& app : platform::RunningApplications::current().runningApplications()) {
    if (app.bundleIdentifier) running.push_back({*app.bundleIdentifier, app.localizedName});
  }
  std::string name = appNameAmongRunningApplications(bundleIdentifier, running);
  // A rule's reason outlives its app by a sample or two: the name it was shown by stays,
  // rather than the process name the identifier is.
  static std::mutex guard;
  static std::map<std::string, std::string, std::less<>> lastNames;
  std::lock_guard lock(guard);
  if (name != bundleIdentifier) {
    lastNames.insert_or_assign(bundleIdentifier, name);
  } else if (const auto found = lastNames.find(bundleIdentifier); found != lastNames.end()) {
    name = found->second;
  }
  return name;
}

}  // namespace vigilix
