#include "agentsettings/agent_settings_model.h"

#include <fmt/format.h>

#include "agenthooks/hooks_file_format.h"
#include "agents/agent_hold_controller.h"
#include "agentsettings/agent_hooks_readiness.h"
#include "agentsettings/agent_tool_versions.h"
#include "platform/base/format_placeholders.h"
#include "platform/base/localized.h"
#include "platform/fs/file_system.h"
#include "platform/fs/file_version.h"
#include "platform/notifications/notification_center.h"
#include "platform/runloop/main_thread_check.h"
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
  return {.installerFor = VGXHookInstaller::forCurrentUser,
          .isPolicyDenied = VGXAgentHoldController::defaultPolicyDenied,
          .worker = platform::DispatchQueue::makeSerial("run.tarvo.vigilix.agent-hooks"),
          .programsFor =
              [](VGXAgentTool tool) { return VGXAgentToolVersions::shared()->programs(tool); },
          .home = platform::FileSystem::homeDirectory()};
}

std::shared_ptr<VGXAgentSettingsModel> VGXAgentSettingsModel::make(Environment environment) {
  VIGILIX_DCHECK_MAIN_THREAD();
  auto model =
      std::shared_ptr<VGXAgentSettingsModel>(new VGXAgentSettingsModel(std::move(environment)));
  // A version told later can change what is written and what a row says.
  model->versionsObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kAgentToolVersionsChangedNotification, nullptr, &platform::DispatchQueue::main(),
      platform::weakly(std::weak_ptr(model),
                       [](VGXAgentSettingsModel& shown, const platform::Notification&) {
                         if (!shown.states_.empty()) shown.refresh();
                       }));
  return model;
}

VGXHookInstaller VGXAgentSettingsModel::installerFor(VGXAgentTool tool) const {
  VGXHookInstaller installer = environment_.installerFor(tool);
  const auto found = programs_.find(tool);
  installer.setToolVersion(found == programs_.end() ? std::nullopt : found->second.lowestVersion());
  return installer;
}

VGXAgentSettingsModel::VGXAgentSettingsModel(Environment environment)
    : environment_(std::move(environment)), policyDenied_(environment_.isPolicyDenied()) {}

VGXHookInstallState VGXAgentSettingsModel::state(VGXAgentTool tool) const {
  VIGILIX_DCHECK_MAIN_THREAD();
  const auto found = states_.find(tool);
  return found == states_.end() ? VGXHookInstallState::of(VGXHookInstallState::Case::notFound)
                                : found->second;
}

// What a refresh reads, in brief: each tool folder's and hooks file's identity and time.
std::string filesFingerprint(const VGXAgentSettingsModel::InstallerFor& installerFor) {
  std::string seen;
  for (const VGXAgentTool tool : kAllAgentTools) {
    const auto file = installerFor(tool).configURL();
    for (const auto& path : {toolFolderURL(tool, file), file, file.parent_path() / "config.toml"}) {
      const auto version = platform::versionOfPath(path);
      seen += version ? fmt::format("{}:{}:{}:{};", version->device, version->inode,
                                    version->modifiedNanoseconds, version->size)
                      : std::string("-;");
    }
  }
  return seen;
}

void VGXAgentSettingsModel::refresh() {
  VIGILIX_DCHECK_MAIN_THREAD();
  policyDenied_ = environment_.isPolicyDenied();
  filesSeen_ = filesFingerprint(environment_.installerFor);
  programsSeen_ = programsFingerprint();
  for (const VGXAgentTool tool : kAllAgentTools) {
    programs_[tool] =
        environment_.programsFor ? environment_.programsFor(tool) : VGXAgentPrograms{};
    states_[tool] = installerFor(tool).status();
    blocked_[tool] = VGXAgentHooksReadiness::blockedNote(tool, programs_[tool], environment_.home);
  }
  changed();
}

std::map<std::filesystem::path, std::set<std::string>> VGXAgentSettingsModel::watchedFolders()
    const {
  VIGILIX_DCHECK_MAIN_THREAD();
  std::map<std::filesystem::path, std::set<std::string>> folders;
  for (const VGXAgentTool tool : kAllAgentTools) {
    std::filesystem::path at = environment_.installerFor(tool).configURL();
    // Up to the tool's folder in the home folder (grok's file is two levels down).
    for (int level = 0; level < 3 && at.has_relative_path(); ++level) {
      folders[at.parent_path()].insert(at.filename().string());
      if (at.parent_path() == environment_.home) break;
      at = at.parent_path();
    }
  }
  // The switches the blocked notes read.
  folders[environment_.home / ".codex"].insert("config.toml");
  // A program installed, updated or removed: at its name where it is looked for, and at the
  // file a link of that name leads to, which an update may replace alone.
  for (const std::filesystem::path& folder :
       agentProgramFolders(environment_.home, std::getenv("PATH"))) {
    for (const VGXAgentTool tool : kAllAgentTools) {
      folders[folder].insert(std::string(executableName(tool)));
    }
  }
  for (const auto& [tool, programs] : programs_) {
    for (const VGXAgentProgram& program : programs.found) {
      std::error_code error;
      const auto target = std::filesystem::canonical(program.path, error);
      if (!error) folders[target.parent_path()].insert(target.filename().string());
    }
  }
  return folders;
}

void VGXAgentSettingsModel::refreshIfFilesChanged() {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (filesFingerprint(environment_.installerFor) != filesSeen_ ||
      programsFingerprint() != programsSeen_) {
    refresh();
  }
}

// The programs found and what they told, each by its file's identity, so that a program
// replaced in place counts as changed.
std::string VGXAgentSettingsModel::programsFingerprint() const {
  std::string seen;
  if (!environment_.programsFor) return seen;
  for (const VGXAgentTool tool : kAllAgentTools) {
    for (const VGXAgentProgram& program : environment_.programsFor(tool).found) {
      const auto version = platform::versionOfPath(program.path);
      seen += fmt::format("{}|{}|{}|", program.path.string(), program.version.value_or("-"),
                          program.answered);
      seen += version ? fmt::format("{}:{}:{}:{};", version->device, version->inode,
                                    version->modifiedNanoseconds, version->size)
                      : std::string("-;");
    }
  }
  return seen;
}

std::string VGXAgentSettingsModel::blockedNote(VGXAgentTool tool) const {
  VIGILIX_DCHECK_MAIN_THREAD();
  const auto found = blocked_.find(tool);
  return found == blocked_.end() ? std::string() : found->second;
}

bool VGXAgentSettingsModel::asksForTrust(VGXAgentTool tool) const {
  VIGILIX_DCHECK_MAIN_THREAD();
  const auto found = programs_.find(tool);
  return found != programs_.end() && VGXAgentHooksReadiness::asksForTrust(tool, found->second);
}

// Why events are left out, naming the program that decides: every program the person runs
// reads the same file, and the oldest must read every key in it.
std::string leftOutText(const VGXHookInstaller& installer, const VGXAgentPrograms& programs,
                        const std::filesystem::path& home) {
  const auto left = installer.leftOutEvents();
  if (left.empty()) return {};
  std::string events;
  for (const VGXHookEvent& event : left) {
    if (!events.empty()) events += ", ";
    events += event.name;
    if (!event.since.empty()) events += fmt::format(" ({}+)", event.since);
  }
  const std::string name = displayName(installer.tool());
  const VGXAgentProgram* deciding = programs.deciding();
  if (deciding == nullptr) {
    return platform::fillPlaceholders(
        platform::localized("Left out, as no %@ program was found to tell its version: %@",
                            "Agent hook sheet: optional events left out; the tool, the events"),
        {name, events});
  }
  if (!deciding->version) {
    return platform::fillPlaceholders(
        platform::localized("Left out, as %@ at %@ has not told its version: %@",
                            "Agent hook sheet: optional events left out for a program of unknown "
                            "version; the tool, its path, the events"),
        {name, shownPath(deciding->path, home), events});
  }
  return platform::fillPlaceholders(
      platform::localized("Left out, as %@ at %@ does not read them: %@",
                          "Agent hook sheet: events an installed version does not read; the "
                          "tool and version, its path, the events"),
      {programVersionText(installer.tool(), *deciding->version), shownPath(deciding->path, home),
       events});
}

// The programs whose versions the entries were chosen for: one the person runs from a place
// not searched is not among them, and the person can see so.
std::string programsText(VGXAgentTool tool, const VGXAgentPrograms& programs,
                         const std::filesystem::path& home) {
  if (programs.found.empty()) return {};
  std::string listed;
  for (const VGXAgentProgram& program : programs.found) {
    if (!listed.empty()) listed += "\n";
    listed += shownPath(program.path, home) + " \u2014 ";
    listed += program.version ? *program.version
                              : platform::localized("version not told",
                                                    "Agent hook sheet: a program that has not "
                                                    "told its version");
  }
  return platform::fillPlaceholders(
      platform::localized("%@ programs asked:\n%@",
                          "Agent hook sheet: the tool's programs found and their versions; the "
                          "tool, one line per program"),
      {displayName(tool), listed});
}

void VGXAgentSettingsModel::prepareSheet(VGXAgentTool tool, bool isUpdate) {
  VIGILIX_DCHECK_MAIN_THREAD();
  const VGXHookInstaller installer = installerFor(tool);
  sheet_ = VGXAgentInstallSheetModel{
      .tool = tool,
      .path = shownPath(installer.configURL(), environment_.home),
      .planned = renderJSON(installer.plannedDocument()).value_or("{}"),
      .isUpdate = isUpdate,
      .leftOut = leftOutText(installer, programs_[tool], environment_.home),
      .programs = programsText(tool, programs_[tool], environment_.home)};
  changed();
}

void VGXAgentSettingsModel::dismissSheet() {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (!sheet_) return;
  sheet_.reset();
  changed();
}

void VGXAgentSettingsModel::install(VGXAgentTool tool) {
  VIGILIX_DCHECK_MAIN_THREAD();
  run(tool, true);
}
void VGXAgentSettingsModel::remove(VGXAgentTool tool) {
  VIGILIX_DCHECK_MAIN_THREAD();
  run(tool, false);
}

void VGXAgentSettingsModel::run(VGXAgentTool tool, bool installing) {
  if (isBusy(tool)) return;
  // An administrator may have turned agent hooks off since the section was last shown.
  if (environment_.isPolicyDenied()) {
    refresh();
    return;
  }
  busy_.insert(tool);
  changed();
  const VGXHookInstaller installer = installerFor(tool);
  environment_.worker->async([weak = weak_from_this(), installer, tool, installing] {
    auto result = installing ? installer.install() : installer.remove();
    platform::DispatchQueue::main().async(
        platform::weakly(weak, [tool, result = std::move(result)](VGXAgentSettingsModel& model) {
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
