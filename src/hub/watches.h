#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "health/app_notification_names.h"
#include "hub/hub_platform.h"
#include "platform/base/date.h"
#include "platform/base/uuid.h"
#include "platform/defaults/user_defaults.h"
#include "triggers/file_completion_detector.h"
#include "triggers/trigger_reason.h"
#include "triggers/watch.h"

namespace vigilix {

namespace platform {
class DispatchProcessSource;
class Timer;
}  // namespace platform

class VGXWatchStore;

inline constexpr const char* kWatchesChangedNotification = "run.tarvo.vigilix.WatchesChanged";
inline constexpr const char* kWatchFinishedNotification = kVGXWatchFinishedNotification;

// The hub's watches: a file until its download settles, an application or a
// process until it ends. File and app watches are saved in the watch store
// and restored at start; a process watch never outlives the program.
//
// Main thread only. Owned by a shared_ptr (its timer and exit sources hold it
// weakly). Every change that adds or ends a watch ends in `didChange`, then
// the WatchesChanged notice; the hub reads `reasons()` there.
class VGXHubWatches : public std::enable_shared_from_this<VGXHubWatches> {
 public:
  // Resolves saved bookmark data to a path; none on any error.
  using BookmarkResolver = std::function<std::optional<std::string>(const platform::Bytes&)>;

  static constexpr double kCheckInterval = 5.0;
  static constexpr double kQuietSeconds = 60;

  VGXHubWatches(VGXHubPlatform platform, platform::UserDefaults& defaults,
                BookmarkResolver resolveBookmark);
  ~VGXHubWatches();
  VGXHubWatches(const VGXHubWatches&) = delete;
  VGXHubWatches& operator=(const VGXHubWatches&) = delete;

  // Told after each change, before the WatchesChanged notice.
  void setDidChange(std::function<void()> didChange) { didChange_ = std::move(didChange); }

  bool watchFileAt(const std::string& path);
  bool watchAppWithProcessIdentifier(std::int32_t processIdentifier);
  // A second client of the same process counts; each unwatch drops one.
  bool watchProcessWithPid(std::int32_t pid, const std::string& label);
  void unwatchProcessWithPid(std::int32_t pid);
  void cancelWatchWithIDString(const std::string& idString);

  // Restores the saved watches that still apply, then tells the change.
  void restore();
  // Sets every saved watch to stopped and ends every live watch; tells nothing.
  void endAll();
  // The settings-change pass: ends live file and app watches whose saved
  // entry exists and is not active; tells nothing.
  void pruneAfterSettingsChange();
  // Re-arms the check and tells the change.
  void changed();

  const std::vector<Watch>& active() const { return active_; }
  std::vector<TriggerReason> reasons() const;

 private:
  platform::Date now() const;
  void remove(const platform::UUID& id);
  void evaluate();
  // Whether the process runs: by the exit source that follows it for a
  // watch, else by a fresh one. Unlike signal 0, a source never takes a new
  // process that reused the identifier for the watched one.
  bool isProcessAlive(std::int32_t pid);
  // Follows the process's exit while a live app or process watch has it.
  void followProcess(std::int32_t pid);
  void unfollowProcessIfUnwatched(std::int32_t pid);
  VGXWatchStore& store();

  VGXHubPlatform platform_;
  platform::UserDefaults& defaults_;
  BookmarkResolver resolveBookmark_;
  std::function<void()> didChange_;
  std::vector<Watch> active_;
  std::map<std::string, platform::Bytes> bookmarks_;
  std::map<platform::UUID, std::string> urls_;
  std::set<platform::UUID> scopedIDs_;
  std::map<platform::UUID, FileCompletionDetector> detectors_;
  std::shared_ptr<platform::Timer> timer_;
  std::unique_ptr<VGXWatchStore> store_;
  std::map<std::int32_t, int> processClients_;
  struct FollowedProcess {
    std::shared_ptr<platform::DispatchProcessSource> source;
    bool exited = false;
  };
  std::map<std::int32_t, FollowedProcess> followed_;
};

}  // namespace vigilix
