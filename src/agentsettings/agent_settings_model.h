#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "agenthooks/agent_tool.h"
#include "agenthooks/hook_installer.h"
#include "agentsettings/agent_tool_versions.h"
#include "platform/base/observer_token.h"
#include "platform/runloop/dispatch_queue.h"

namespace vigilix {

// What the install sheet shows: the hooks file and the exact entries that installing writes.
// Its identity is its tool.
struct VGXAgentInstallSheetModel {
  VGXAgentTool tool = VGXAgentTool::claude;
  std::string path;     // as the person knows it
  std::string planned;  // JSON text; "{}" when the entries cannot be rendered
  bool isUpdate = false;
  std::string leftOut;   // which events of the tool are not written, and why; empty: none
  std::string programs;  // the tool's programs found, with their versions; empty: none

  bool operator==(const VGXAgentInstallSheetModel& other) const { return tool == other.tool; }
};

// "Not found", "Not installed", "Installed", "Needs update", localized; an error's own message.
std::string agentHookStatusText(const VGXHookInstallState& state);

// The state of the agent settings section: each tool's hooks, the last failure per tool, the
// sheet being shown and whether managed policy forbids agent hooks. Installing and removing
// run on a worker queue, one at a time; the tool is busy until the outcome is back on the main
// queue. Main thread only; `onChange` runs after every change.
class VGXAgentSettingsModel : public std::enable_shared_from_this<VGXAgentSettingsModel> {
 public:
  using InstallerFor = std::function<VGXHookInstaller(VGXAgentTool)>;
  using PolicyDenied = std::function<bool()>;
  using ProgramsFor = std::function<VGXAgentPrograms(VGXAgentTool)>;

  struct Environment {
    InstallerFor installerFor;
    PolicyDenied isPolicyDenied;
    std::shared_ptr<platform::DispatchQueue> worker;
    // The tool's programs the person can run: their lowest version decides what is written.
    ProgramsFor programsFor;
    std::filesystem::path home;

    // The current user's hooks files and programs, "VGXDisableAgentHooks", a serial queue of
    // its own.
    static Environment current();
  };

  // Reads the policy once; the states stay empty until the first refresh.
  static std::shared_ptr<VGXAgentSettingsModel> make(Environment environment);

  const std::map<VGXAgentTool, VGXHookInstallState>& states() const { return states_; }
  // A tool without a state yet counts as not found.
  VGXHookInstallState state(VGXAgentTool tool) const;
  const std::map<VGXAgentTool, std::string>& errors() const { return errors_; }
  const std::optional<VGXAgentInstallSheetModel>& sheet() const { return sheet_; }
  bool policyDenied() const { return policyDenied_; }
  bool isBusy(VGXAgentTool tool) const { return busy_.contains(tool); }
  // Why the tool's hooks cannot run yet (a switch in its settings, a trust to give); empty:
  // nothing the application can tell.
  std::string blockedNote(VGXAgentTool tool) const;
  // Whether a version of the tool found asks the person to trust new hooks.
  bool asksForTrust(VGXAgentTool tool) const;

  void setOnChange(std::function<void()> onChange) { onChange_ = std::move(onChange); }

  // Re-reads the policy and every tool's state; the errors stay.
  void refresh();
  // refresh(), only when a tool's folder or hooks file, or the programs found, are not as the
  // last refresh found them.
  void refreshIfFilesChanged();
  // The folders whose entries, named, can change what the section shows: the way from the home
  // folder to each hooks file, the tools' own settings beside them, and where their programs
  // are looked for.
  std::map<std::filesystem::path, std::set<std::string>> watchedFolders() const;
  // Fills the sheet for the tool; writes nothing.
  void prepareSheet(VGXAgentTool tool, bool isUpdate);
  void dismissSheet();
  // Writes, or takes out, the tool's hooks; then records the outcome under the tool and
  // refreshes. Ignored while the tool is busy. The policy is read again first: while it
  // forbids agent hooks nothing is written.
  void install(VGXAgentTool tool);
  void remove(VGXAgentTool tool);

 private:
  std::string programsFingerprint() const;
  explicit VGXAgentSettingsModel(Environment environment);
  void run(VGXAgentTool tool, bool installing);
  void finish(VGXAgentTool tool, const VGXHookInstaller::Result& result);
  VGXHookInstaller installerFor(VGXAgentTool tool) const;
  void changed();

  Environment environment_;
  std::map<VGXAgentTool, VGXHookInstallState> states_;
  std::map<VGXAgentTool, VGXAgentPrograms> programs_;
  std::map<VGXAgentTool, std::string> blocked_;
  platform::ObserverHandle versionsObserver_;
  std::string filesSeen_;
  std::string programsSeen_;
  std::map<VGXAgentTool, std::string> errors_;
  std::optional<VGXAgentInstallSheetModel> sheet_;
  bool policyDenied_ = false;
  std::set<VGXAgentTool> busy_;
  std::function<void()> onChange_;
};

}  // namespace vigilix
