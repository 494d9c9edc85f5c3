#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "agenthooks/agent_tool.h"
#include "agenthooks/hook_installer.h"

namespace vigilix {

// Tells which version of an agent tool is installed: finds its program in the folders and asks
// it ("<program> --version"), once per program file: the answer is kept in the version cache,
// keyed by the file's identity, so a replaced program is asked again.
struct VGXAgentToolVersions {
  using Ask = std::function<std::optional<std::string>(const std::filesystem::path& program)>;

  // Program files, by version-cache key, that answered no version. Any thread.
  struct Failures {
    bool contains(const std::string& key) const;
    void insert(const std::string& key);

   private:
    mutable std::mutex mutex;
    std::set<std::string> keys;
  };

  std::vector<std::filesystem::path> folders;  // searched in order
  std::filesystem::path cacheFile;
  Ask ask;
  std::shared_ptr<Failures> failures = std::make_shared<Failures>();

  // None when no program is found or it names no version.
  std::optional<std::string> version(VGXAgentTool tool) const;

  // $PATH, then where the tools install themselves for one user; the user's version cache; the
  // program run for at most a few seconds, its first line taken.
  static VGXAgentToolVersions current();
};

// The current user's installer for `tool`, told the installed version.
VGXHookInstaller currentUserInstaller(VGXAgentTool tool);

}  // namespace vigilix
