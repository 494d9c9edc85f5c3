#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "agenthooks/agent_tool.h"
#include "agenthooks/hook_installer.h"
#include "platform/runloop/dispatch_queue.h"

namespace vigilix {

// A program of an agent tool found on this computer, and the version it named.
struct VGXAgentProgram {
  std::filesystem::path path;          // as found; a link and its target are one program
  std::optional<std::string> version;  // "2.1.77"; none until it answered, or when it named none
  bool answered = false;               // false while it is being asked

  bool operator==(const VGXAgentProgram&) const = default;
};

// Every program of one tool that the person can run, in search order.
struct VGXAgentPrograms {
  std::vector<VGXAgentProgram> found;

  // The lowest version among them, which every one of them reads; none when none is found or
  // any has not told its version: then nothing only some versions read is written.
  std::optional<std::string> lowestVersion() const;
  // The program that decides the lowest version: the first that has not told its version, else
  // the oldest; none when none is found.
  const VGXAgentProgram* deciding() const;
};

// "Claude Code 2.1.77".
std::string programVersionText(VGXAgentTool tool, const std::string& version);

// Where a person's programs of the tool live: the folders of `pathVariable` (the application's
// PATH), the folders the tools, npm's prefix and node's version managers install into (under
// `home`, or where their variables in the environment put them), the system's folders, and the
// copies editors bundle. Existing executable files only, each once, named as first found (a
// link by its own name, not its target's).
std::vector<std::filesystem::path> agentProgramFiles(VGXAgentTool tool,
                                                     const std::filesystem::path& home,
                                                     const char* pathVariable);

// The folders of those programs but the editors' copies, in search order; a version manager's
// versions as they are now.
std::vector<std::filesystem::path> agentProgramFolders(const std::filesystem::path& home,
                                                       const char* pathVariable);

// A file as the person knows it: under `home` as "~/...".
std::string shownPath(const std::filesystem::path& file, const std::filesystem::path& home);

// Runs "<program> --version" and reads the version it names; a program still running at the
// deadline is ended with everything it started (its process group). Blocks up to the deadline.
std::optional<std::string> askProgramVersion(const std::filesystem::path& program,
                                             std::uint64_t deadlineNanoseconds);

// Tells which versions of an agent tool are installed. Every program file is asked once
// ("<program> --version") on a worker queue, never on the caller's thread; the answer is kept in
// memory and in the version cache, keyed by the file's identity, so a replaced program is asked
// again and a cache that cannot be written costs no second ask. When answers arrive the main
// queue posts kAgentToolVersionsChangedNotification. Any thread.
class VGXAgentToolVersions : public std::enable_shared_from_this<VGXAgentToolVersions> {
 public:
  // The version a program names, or none; runs on the worker and must end on its own.
  using Ask = std::function<std::optional<std::string>(const std::filesystem::path& program)>;
  using Find = std::function<std::vector<std::filesystem::path>(VGXAgentTool)>;

  struct Environment {
    Find find;
    std::filesystem::path cacheFile;
    Ask ask;
    // The queue asks run on; none: a serial queue of its own for each ask.
    std::shared_ptr<platform::DispatchQueue> worker;
  };

  static std::shared_ptr<VGXAgentToolVersions> make(Environment environment);
  // The process's own: the current user's programs and version cache; a program that does not
  // answer within a few seconds is ended with everything it started.
  static const std::shared_ptr<VGXAgentToolVersions>& shared();

  // The programs found now, with what is known of their versions; asks those not yet asked.
  VGXAgentPrograms programs(VGXAgentTool tool);

 private:
  explicit VGXAgentToolVersions(Environment environment) : environment_(std::move(environment)) {}
  void startAsking(const std::filesystem::path& program, const std::string& key);

  Environment environment_;
  std::mutex mutex_;
  std::map<std::string, std::optional<std::string>> answers_;  // by cache key
  std::set<std::string> asking_;
};

inline constexpr const char* kAgentToolVersionsChangedNotification =
    "VGXAgentToolVersionsChangedNotification";

// The current user's installer for `tool`, told the lowest version of the tool installed.
VGXHookInstaller currentUserInstaller(VGXAgentTool tool);

}  // namespace vigilix
