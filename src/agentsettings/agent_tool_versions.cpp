#include "agentsettings/agent_tool_versions.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <set>
#include <string_view>

#include "agentcontracts/agent_paths.h"
#include "agentcontracts/agent_version_cache.h"
#include "platform/base/search_path.h"
#include "platform/fs/file_system.h"
#include "platform/process/guarded_child.h"
#include "platform/system/proc_values.h"

namespace vigilix {

namespace {

using Path = std::filesystem::path;

std::optional<Path> findProgram(const std::vector<Path>& folders, std::string_view name) {
  for (const Path& folder : folders) {
    const Path candidate = folder / name;
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error) &&
        ::access(candidate.c_str(), X_OK) == 0) {
      return std::filesystem::weakly_canonical(candidate, error);
    }
  }
  return std::nullopt;
}

std::optional<std::string> askProgram(const Path& program) {
  const platform::ChildLimits limits{.deadlineNanoseconds = 5'000'000'000,
                                     .outputLimitBytes = 4096};
  const auto ran = platform::GuardedChildRunner(limits).run(program.string(), {"--version"});
  if (!ran || !ran->succeeded()) return std::nullopt;
  const std::string_view output = ran->output;
  return std::string(platform::trimmedText(output.substr(0, output.find('\n'))));
}

// Shared by every lookup of the process; the settings window and health checks build new ones.
std::shared_ptr<VGXAgentToolVersions::Failures> processFailures() {
  static const auto failures = std::make_shared<VGXAgentToolVersions::Failures>();
  return failures;
}

}  // namespace

bool VGXAgentToolVersions::Failures::contains(const std::string& key) const {
  const std::scoped_lock lock(mutex);
  return keys.contains(key);
}

void VGXAgentToolVersions::Failures::insert(const std::string& key) {
  const std::scoped_lock lock(mutex);
  keys.insert(key);
}

std::optional<std::string> VGXAgentToolVersions::version(VGXAgentTool tool) const {
  const auto program = findProgram(folders, executableName(tool));
  if (!program) return std::nullopt;
  if (auto cached = VGXAgentVersionCache::cachedVersion(*program, cacheFile)) return cached;
  // A program that answered no version is not asked again until its file changes: asking costs
  // up to the deadline on the caller's thread, and health checks ask often. Only a version is
  // stored in the cache, so the next start asks once more.
  const auto key = VGXAgentVersionCache::cacheKey(*program);
  if (key && failures->contains(*key)) return std::nullopt;
  auto answer = ask(*program);
  if (!answer || !versionAtLeast(*answer, "0.0")) {
    if (key) failures->insert(*key);
    return std::nullopt;
  }
  (void)VGXAgentVersionCache::store(*answer, *program, cacheFile);
  return answer;
}

VGXAgentToolVersions VGXAgentToolVersions::current() {
  std::vector<Path> folders;
  for (const std::string& folder : platform::searchPathFolders(std::getenv("PATH"))) {
    if (Path(folder).is_absolute()) folders.emplace_back(folder);
  }
  // A program started from the desktop often has a shorter PATH than the person's shell.
  const Path home = platform::FileSystem::homeDirectory();
  for (const char* own : {".local/bin", ".claude/local", ".npm-global/bin", "bin"}) {
    folders.push_back(home / own);
  }
  return {std::move(folders), VGXAgentPaths::versionCacheFile(), askProgram, processFailures()};
}

VGXHookInstaller currentUserInstaller(VGXAgentTool tool) {
  VGXHookInstaller installer = VGXHookInstaller::forCurrentUser(tool);
  installer.setToolVersion(VGXAgentToolVersions::current().version(tool));
  return installer;
}

}  // namespace vigilix
