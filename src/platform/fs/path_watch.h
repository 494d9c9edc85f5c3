#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/observer_token.h"
#include "platform/runloop/descriptor_sources.h"

namespace vigilix::platform {

// Follows one entry of a folder (`name`), or every entry (no name), by inotify, so that nothing
// has to look again and again for a file that rarely changes. `changed` runs on the loop of
// `sources` whenever the entry may have been created, removed, renamed, written or had its
// modes changed. While the folder, or a folder above it, does not exist, the nearest one that
// does is followed until the missing ones appear; their appearing is a change too, and so is
// the folder's removal. Events on other entries wake nobody. Every follower of a loop shares
// one inotify instance (the process's own for the main loop).
//
// Where inotify cannot be had (the log says why), the entries are looked at every 15 s instead.
// Answers none only when a folder cannot be followed.
[[nodiscard]] std::optional<ObserverHandle> watchPath(std::filesystem::path folder,
                                                      std::optional<std::string> name,
                                                      std::function<void()> changed,
                                                      DescriptorSources& sources);
[[nodiscard]] std::optional<ObserverHandle> watchPath(std::filesystem::path folder,
                                                      std::optional<std::string> name,
                                                      std::function<void()> changed);

// Several folders followed as one, each by the entries it names (none: every entry); `changed`
// runs once for all that a look at the events finds.
struct WatchedFolder {
  std::filesystem::path folder;
  std::set<std::string> names;
};
[[nodiscard]] std::optional<ObserverHandle> watchPaths(std::vector<WatchedFolder> folders,
                                                       std::function<void()> changed,
                                                       DescriptorSources& sources);

class PathWatch;

// The same following, looked at when asked rather than woken for: the kernel keeps what
// happened until `changed` reads it, so a program that asks only when it needs a file wakes
// for nothing meanwhile, and asking costs one read when nothing happened. Any thread, one at
// a time. The folders and links on the way down are followed too, each by its own events: one
// above swapped for another (a folder renamed into place, a link pointed elsewhere) is a change
// of everything below it, while their other entries come and go unread. Shares the process's
// inotify instance. None when inotify cannot be had; the caller then reads the files every time.
class PathChanges {
 public:
  [[nodiscard]] static std::optional<PathChanges> follow(std::vector<WatchedFolder> folders);
  ~PathChanges();
  PathChanges(PathChanges&&) noexcept;
  PathChanges& operator=(PathChanges&&) noexcept;

  // Whether what `folders[first]` to `folders[first + count - 1]` follow may have changed
  // since this was last asked of them (at first: since `follow`).
  bool changed(std::size_t first, std::size_t count = 1);

 private:
  explicit PathChanges(std::unique_ptr<PathWatch> watch);
  std::unique_ptr<PathWatch> watch_;
};

}  // namespace vigilix::platform
