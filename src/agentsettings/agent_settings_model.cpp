#include "agentsettings/agent_settings_model.h"

#include <fmt/format.h>

#include "agenthooks/hooks_file_format.h"
#include "agents/agent_hold_controller.h"
#include "agentsettings/agent_tool_versions.h"
#include "platform/base/format_placeholders.h"
#include "platform/base/localized.h"
#include "platform/fs/file_version.h"
#include "platform/runloop/weakly.h"

namespace vigilix {

std::string agentHookStatusText(const VGXHookInstallState& state) {
  using Case = VGXHookInstallState::Case;
  switch (state.kind) {
    case Case::notFound:
      return platform::localized("Not found", "Agent hook status");
    case Case::notInstalled:
      return platform::localized("Not installed", "Agent hook status");
    case Case::installed:
      return platform::localized("Installed", "Agent hook status");
    case Case::needsUpdate:
      return platform::localized("Needs update", "Agent hook status");
    case Case::error:
      return state.message;
  }
  return {};
}

VGXAgentSettingsModel::Environment VGXAgentSettingsModel::Environment::current() {
  return {.installerFor = currentUserInstaller,
          .isPolicyDenied = VGXAgentHoldController::defaultPolicyDenied,
          .worker = platform::DispatchQueue::makeSerial("run.tarvo.vigilix.agent-hooks")};
}

std::shared_ptr<VGXAgentSettingsModel> VGXAgentSettingsModel::make(Environment environment) {
  return std::shared_ptr<VGXAgentSettingsModel>(new VGXAgentSettingsModel(std::move(environment)));
}

VGXAgentSettingsModel::VGXAgentSettingsModel(Environment environment)
    : environment_(std::move(environment)), policyDenied_(environment_.isPolicyDenied()) {}

VGXHookInstallState VGXAgentSettingsModel::state(VGXAgentTool tool) const {
  const auto found = states_.find(tool);
  return found == states_.end() ? VGXHookInstallState::of(VGXHookInstallState::Case::notFound)
                                : found->second;
}

// What a refresh reads, in brief: each tool folder's and hooks file's identity and time.
std::string filesFingerprint(const VGXAgentSettingsModel::InstallerFor& installerFor) {
  std::string seen;
  for (const VGXAgentTool tool : kAllAgentTools) {
    const auto file = installerFor(tool).configURL();
    for (const auto& path : {toolFolderURL(tool, file), file}) {
      const auto version = platform::versionOfPath(path);
      seen += version ? fmt::format("{}:{}:{}:{};", version->device, version->inode,
                                    version->modifiedNanoseconds, version->size)
                      : std::string("-;");
    }
  }
  return seen;
}

void VGXAgentSettingsModel::refresh() {
  policyDenied_ = environment_.isPolicyDenied();
  filesSeen_ = filesFingerprint(environment_.installerFor);
  for (const VGXAgentTool tool : kAllAgentTools) {
    const VGXHookInstaller installer = environment_.installerFor(tool);
    states_[tool] = installer.status();
    versions_[tool] = installer.toolVersion();
  }
  changed();
}

void VGXAgentSettingsModel::refreshIfFilesChanged() {
  if (filesFingerprint(environment_.installerFor) != filesSeen_) refresh();
}

std::string VGXAgentSettingsModel::hooksSwitchNote(VGXAgentTool tool) const {
  const auto since = hooksOnByDefaultSince(tool);
  const auto version = versions_.find(tool);
  if (since.empty() || version == versions_.end() || !version->second ||
      versionAtLeast(*version->second, since)) {
    return {};
  }
  return platform::fillPlaceholders(
      platform::localized("%@ runs hooks only with codex_hooks = true under [features] in "
                          "~/.codex/config.toml.",
                          "Agent settings: Codex version that needs its hooks switched on"),
      {*version->second});
}

std::string leftOutText(const VGXHookInstaller& installer) {
  const auto left = installer.leftOutEvents();
  if (left.empty()) return {};
  const auto& version = installer.toolVersion();
  std::string events;
  for (const VGXHookEvent& event : left) {
    if (!events.empty()) events += ", ";
    events += event.name;
    if (version && !event.since.empty()) events += fmt::format(" ({}+)", event.since);
  }
  const std::string name = displayName(installer.tool());
  if (version) {
    return platform::fillPlaceholders(
        platform::localized("Left out, as %@ %@ does not read them: %@",
                            "Agent hook sheet: events the installed version does not read"),
        {name, *version, events});
  }
  return platform::fillPlaceholders(
      platform::localized("Left out, as the version of %@ could not be told: %@",
                          "Agent hook sheet: optional events left out for an unknown version"),
      {name, events});
}

void VGXAgentSettingsModel::prepareSheet(VGXAgentTool tool, bool isUpdate) {
  const VGXHookInstaller installer = environment_.installerFor(tool);
  sheet_ =
      VGXAgentInstallSheetModel{.tool = tool,
                                .path = installer.configURL().string(),
                                .planned = renderJSON(installer.plannedDocument()).value_or("{}"),
                                .isUpdate = isUpdate,
                                .leftOut = leftOutText(installer)};
  changed();
}

void VGXAgentSettingsModel::dismissSheet() {
  if (!sheet_) return;
  sheet_.reset();
  changed();
}

void VGXAgentSettingsModel::install(VGXAgentTool tool) { run(tool, true); }
void VGXAgentSettingsModel::remove(VGXAgentTool tool) { run(tool, false); }

void VGXAgentSettingsModel::run(VGXAgentTool tool, bool installing) {
  if (isBusy(tool)) return;
  // An administrator may have turned agent hooks off since the section was last shown.
  if (environment_.isPolicyDenied()) {
    refresh();
    return;
  }
  busy_.insert(tool);
  changed();
  environment_.worker->async(
      [weak = weak_from_this(), installer = environment_.installerFor(tool), tool, installing] {
        auto result = installing ? installer.install() : installer.remove();
        platform::DispatchQueue::main().async(platform::weakly(
            weak, [tool, result = std::move(result)](VGXAgentSettingsModel& model) {
              model.finish(tool, result);
            }));
      });
}

void VGXAgentSettingsModel::finish(VGXAgentTool tool, const VGXHookInstaller::Result& result) {
  busy_.erase(tool);
  if (result) {
    errors_.erase(tool);
  } else {
    errors_[tool] = result.error().errorDescription;
  }
  refresh();
}

void VGXAgentSettingsModel::changed() {
  if (onChange_) onChange_();
}

}  // namespace vigilix
