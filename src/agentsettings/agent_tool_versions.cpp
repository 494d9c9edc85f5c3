#include "agentsettings/agent_tool_versions.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string_view>

#include "agentcontracts/agent_paths.h"
#include "agentcontracts/agent_version_cache.h"
#include "platform/base/search_path.h"
#include "platform/fs/file_system.h"
#include "platform/notifications/notification_center.h"
#include "platform/process/guarded_child.h"
#include "platform/system/proc_values.h"

namespace vigilix {

namespace {

using Path = std::filesystem::path;

bool isProgram(const Path& candidate) {
  std::error_code error;
  return std::filesystem::is_regular_file(candidate, error) &&
         ::access(candidate.c_str(), X_OK) == 0;
}

// The folders under `parent` whose names start with `prefix`, sorted; none when it cannot be read.
std::vector<Path> subfolders(const Path& parent, std::string_view prefix = {}) {
  std::vector<Path> found;
  std::error_code error;
  for (std::filesystem::directory_iterator it(parent, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string().starts_with(prefix)) found.push_back(it->path());
  }
  std::ranges::sort(found);
  return found;
}

// npm's global prefix when the person set one in ~/.npmrc ("prefix=~/.npm-packages").
std::optional<Path> npmPrefix(const Path& home) {
  std::ifstream file(home / ".npmrc");
  std::string line;
  while (std::getline(file, line)) {
    const auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string_view key = platform::trimmedText(std::string_view(line).substr(0, equals));
    if (key != "prefix") continue;
    std::string value(platform::trimmedText(std::string_view(line).substr(equals + 1)));
    if (value.starts_with("~/")) value = (home / value.substr(2)).string();
    if (Path(value).is_absolute()) return Path(value);
  }
  return std::nullopt;
}

// An environment variable's folder, when it names an absolute one.
std::optional<Path> folderFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !Path(value).is_absolute()) return std::nullopt;
  return Path(value);
}

// The folders node's version managers and npm's own prefix install programs into, as each
// finds its home: its variable, else its default under the home folder.
std::vector<Path> nodeFolders(const Path& home) {
  std::vector<Path> folders;
  if (const auto prefix = npmPrefix(home)) folders.push_back(*prefix / "bin");
  for (const char* variable : {"NPM_CONFIG_PREFIX", "npm_config_prefix"}) {
    if (const auto prefix = folderFromEnvironment(variable)) folders.push_back(*prefix / "bin");
  }
  std::vector<Path> nvms{home / ".nvm"};
  if (const auto nvm = folderFromEnvironment("NVM_DIR")) nvms.push_back(*nvm);
  nvms.push_back(folderFromEnvironment("XDG_CONFIG_HOME").value_or(home / ".config") / "nvm");
  for (const Path& nvm : nvms) {
    for (const Path& node : subfolders(nvm / "versions/node")) folders.push_back(node / "bin");
  }
  for (const Path& node : subfolders(home / ".local/share/fnm/node-versions")) {
    folders.push_back(node / "installation/bin");
  }
  for (const Path& node : subfolders(home / ".asdf/installs/nodejs")) {
    folders.push_back(node / "bin");
  }
  const Path data = folderFromEnvironment("XDG_DATA_HOME").value_or(home / ".local/share");
  for (const Path& node : subfolders(data / "mise/installs/node")) folders.push_back(node / "bin");
  return folders;
}

}  // namespace

std::string shownPath(const Path& file, const Path& home) {
  const std::string text = file.string();
  const std::string prefix = home.string() + "/";
  return text.starts_with(prefix) ? "~/" + text.substr(prefix.size()) : text;
}

std::optional<std::string> askProgramVersion(const Path& program,
                                             std::uint64_t deadlineNanoseconds) {
  const platform::ChildLimits limits{.deadlineNanoseconds = deadlineNanoseconds,
                                     .outputLimitBytes = 4096,
                                     .ownProcessGroup = true};
  const auto ran = platform::GuardedChildRunner(limits).run(program.string(), {"--version"});
  if (!ran) return std::nullopt;
  return versionNamedIn(ran->output);
}

std::optional<std::string> VGXAgentPrograms::lowestVersion() const {
  const VGXAgentProgram* program = deciding();
  if (program == nullptr) return std::nullopt;
  return program->version;
}

const VGXAgentProgram* VGXAgentPrograms::deciding() const {
  const VGXAgentProgram* oldest = nullptr;
  for (const VGXAgentProgram& program : found) {
    if (!program.version) return &program;
    if (oldest == nullptr || !versionAtLeast(*program.version, *oldest->version)) {
      oldest = &program;
    }
  }
  return oldest;
}

std::string programVersionText(VGXAgentTool tool, const std::string& version) {
  return displayName(tool) + " " + version;
}

std::vector<Path> agentProgramFolders(const Path& home, const char* pathVariable) {
  std::vector<Path> folders;
  for (const std::string& folder : platform::searchPathFolders(pathVariable)) {
    if (Path(folder).is_absolute()) folders.emplace_back(folder);
  }
  // A program started from the desktop often has a shorter PATH than the person's shell, and
  // every copy the person runs reads the same settings.
  for (const char* own : {".local/bin", ".claude/local", ".npm-global/bin", ".npm-packages/bin",
                          "bin", ".volta/bin", ".bun/bin", ".yarn/bin", ".local/share/pnpm"}) {
    folders.push_back(home / own);
  }
  std::ranges::move(nodeFolders(home), std::back_inserter(folders));
  for (const char* system :
       {"/usr/local/bin", "/usr/bin", "/home/linuxbrew/.linuxbrew/bin", "/snap/bin"}) {
    folders.emplace_back(system);
  }
  return folders;
}

std::vector<Path> agentProgramFiles(VGXAgentTool tool, const Path& home, const char* pathVariable) {
  const std::string name(executableName(tool));
  std::vector<Path> files;
  std::vector<Path> resolvedFiles;
  auto add = [&](const Path& candidate) {
    if (!isProgram(candidate)) return;
    std::error_code error;
    Path resolved = std::filesystem::weakly_canonical(candidate, error);
    if (error) resolved = candidate;
    if (std::ranges::find(resolvedFiles, resolved) != resolvedFiles.end()) return;
    resolvedFiles.push_back(std::move(resolved));
    files.push_back(candidate);
  };
  for (const Path& folder : agentProgramFolders(home, pathVariable)) add(folder / name);
  if (tool == VGXAgentTool::claude) {
    // The editors' extension carries a program of its own.
    for (const char* editor : {".vscode", ".vscode-server", ".cursor", ".windsurf"}) {
      for (const Path& extension :
           subfolders(home / editor / "extensions", "anthropic.claude-code-")) {
        add(extension / "resources/native-binary/claude");
      }
    }
  }
  return files;
}

std::shared_ptr<VGXAgentToolVersions> VGXAgentToolVersions::make(Environment environment) {
  return std::shared_ptr<VGXAgentToolVersions>(new VGXAgentToolVersions(std::move(environment)));
}

const std::shared_ptr<VGXAgentToolVersions>& VGXAgentToolVersions::shared() {
  static const auto versions =
      make({.find =
                [](VGXAgentTool tool) {
                  return agentProgramFiles(tool, platform::FileSystem::homeDirectory(),
                                           std::getenv("PATH"));
                },
            .cacheFile = {},
            .ask = [](const Path& program) { return askProgramVersion(program, 5'000'000'000); },
            .worker = nullptr});
  return versions;
}

VGXAgentPrograms VGXAgentToolVersions::programs(VGXAgentTool tool) {
  const Path cacheFile =
      environment_.cacheFile.empty() ? VGXAgentPaths::versionCacheFile() : environment_.cacheFile;
  VGXAgentPrograms programs;
  for (const Path& file : environment_.find(tool)) {
    VGXAgentProgram program{.path = file, .version = std::nullopt, .answered = false};
    const auto key = VGXAgentVersionCache::cacheKey(file);
    if (!key) continue;  // gone since it was found
    {
      const std::scoped_lock lock(mutex_);
      if (const auto known = answers_.find(*key); known != answers_.end()) {
        program.version = known->second;
        program.answered = true;
      }
    }
    if (!program.answered) {
      if (const auto cached = VGXAgentVersionCache::cachedVersion(file, cacheFile)) {
        // Older entries hold the whole line the program printed.
        program.version = versionNamedIn(*cached);
        program.answered = program.version.has_value();
        if (program.answered) {
          const std::scoped_lock lock(mutex_);
          answers_[*key] = program.version;
        }
      }
    }
    if (!program.answered) startAsking(file, *key);
    programs.found.push_back(std::move(program));
  }
  return programs;
}

void VGXAgentToolVersions::startAsking(const Path& program, const std::string& key) {
  {
    const std::scoped_lock lock(mutex_);
    if (!asking_.insert(key).second) return;
  }
  // A queue of its own for each program, which the ask itself lets go of, so that nobody waits
  // for it: a program that hangs delays no other, and the caller not at all.
  auto queue = environment_.worker
                   ? environment_.worker
                   : platform::DispatchQueue::makeSerial("run.tarvo.vigilix.agent-version");
  const Path cacheFile =
      environment_.cacheFile.empty() ? VGXAgentPaths::versionCacheFile() : environment_.cacheFile;
  platform::DispatchQueue& runs = *queue;
  runs.async([self = shared_from_this(), program, key, cacheFile, queue]() mutable {
    const auto version = self->environment_.ask(program);
    // A cache that cannot be written is no reason to ask again: the answer stays in memory.
    if (version) (void)VGXAgentVersionCache::store(*version, program, cacheFile);
    {
      const std::scoped_lock lock(self->mutex_);
      self->answers_[key] = version;
      self->asking_.erase(key);
    }
    platform::DispatchQueue::main().async([] {
      platform::NotificationCenter::defaultCenter().post(kAgentToolVersionsChangedNotification);
    });
    queue.reset();
  });
}

VGXHookInstaller currentUserInstaller(VGXAgentTool tool) {
  VGXHookInstaller installer = VGXHookInstaller::forCurrentUser(tool);
  installer.setToolVersion(VGXAgentToolVersions::shared()->programs(tool).lowestVersion());
  return installer;
}

}  // namespace vigilix
