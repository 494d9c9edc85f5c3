#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/fs/unique_fd.h"
#include "platform/runloop/descriptor_sources.h"

namespace vigilix {

// Follows the agent tools' files by their events (inotify), so that an open AI Agents section
// costs nothing while nothing changes. Each watched folder names the entries that matter in it;
// a folder that does not exist yet is looked for again after each event in its parent. Runs on
// the loop of `sources`.
class VGXAgentFilesWatch {
 public:
  struct Folder {
    std::filesystem::path path;
    std::set<std::string> names;  // the entries whose changes count
  };
  using Folders = std::function<std::vector<Folder>()>;

  // None when inotify cannot be had; `changed` runs after events that count.
  static std::unique_ptr<VGXAgentFilesWatch> start(platform::DescriptorSources& sources,
                                                   Folders folders, std::function<void()> changed);
  VGXAgentFilesWatch(const VGXAgentFilesWatch&) = delete;
  VGXAgentFilesWatch& operator=(const VGXAgentFilesWatch&) = delete;

 private:
  VGXAgentFilesWatch(Folders folders, std::function<void()> changed)
      : folders_(std::move(folders)), changed_(std::move(changed)) {}
  void arm();
  void readEvents();

  Folders folders_;
  std::function<void()> changed_;
  platform::UniqueFd inotify_;
  platform::SourceHandle source_;
  std::map<int, std::set<std::string>> watched_;  // by watch descriptor
};

}  // namespace vigilix
