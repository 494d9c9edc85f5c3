#include "hub/watches.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "agents/cli_protocol.h"
#include "platform/base/text.h"
#include "platform/notifications/notification_center.h"
#include "platform/runloop/clock.h"
#include "platform/runloop/dispatch_process_source.h"
#include "platform/runloop/dispatch_queue.h"
#include "platform/runloop/main_thread_check.h"
#include "platform/runloop/run_loop.h"
#include "platform/runloop/weakly.h"
#include "platform/system/bookmarks.h"
#include "platform/system/file_paths.h"
#include "platform/system/file_resources.h"
#include "platform/system/proc_values.h"
#include "platform/system/running_applications.h"
#include "triggers/watch_store.h"

namespace vigilix {

using platform::weakly;
namespace {

constexpr const char* kChooseFileAgain = "Choose the file again";
constexpr const char* kFinishedKindKey = "kind";
constexpr const char* kFinishedNameKey = "name";

// The running application with this identifier, if any.
std::optional<platform::RunningApplication> runningApplication(
    platform::RunningApplications& applications, std::int32_t pid) {
  for (auto& application : applications.runningApplications()) {
    if (application.processIdentifier == pid) return application;
  }
  return std::nullopt;
}

// Whether the process is the application a watch names by the id it was saved with, which an
// earlier version may have given it.
bool isSavedApp(const platform::RunningApplication& running, const std::string& saved) {
  return running.bundleIdentifier == saved ||
         (!running.formerIdentifier.empty() && running.formerIdentifier == saved);
}

std::string processLabel(std::int32_t pid, const std::string& label) {
  const std::string_view trimmed = platform::trimmedText(label);
  if (trimmed.empty()) return "process " + std::to_string(pid);
  return std::string(platform::prefixGraphemes(trimmed, VGXCLIProtocol::maxLabelCharacters));
}

// A partial download renamed to its final name has finished: browsers and download tools
// (Firefox's and Transmission's "x.part" among them) end a download by that rename.
bool renamedToFinalName(const platform::FileResources& files, const std::string& path) {
  if (!hasPartialDownloadExtension(path)) return false;
  return !files.fileExists(path) && files.fileExists(platform::deletingPathExtension(path));
}

}  // namespace

VGXHubWatches::VGXHubWatches(VGXHubPlatform platform, platform::UserDefaults& defaults,
                             BookmarkResolver resolveBookmark)
    : platform_(std::move(platform)),
      defaults_(defaults),
      resolveBookmark_(std::move(resolveBookmark)) {}

VGXHubWatches::~VGXHubWatches() {
  if (timer_) timer_->invalidate();
  for (const platform::UUID& id : scopedIDs_) {
    if (auto url = urls_.find(id); url != urls_.end())
      platform_.bookmarks->stopAccessing(url->second);
  }
}

platform::Date VGXHubWatches::now() const { return platform_.clock->now(); }

bool VGXHubWatches::watchFileAt(const std::string& path) {
  VIGILIX_DCHECK_MAIN_THREAD();
  for (const Watch& watch : active_) {
    if (const auto* file = watch.kind.asFile(); file && file->path == path) return true;
  }
  const bool granted = platform_.bookmarks->startAccessing(path);
  const auto release = [&] {
    if (granted) platform_.bookmarks->stopAccessing(path);
  };
  const std::optional<FileSnapshot> snapshot = FileCompletionDetector::snapshot(path);
  if (!snapshot) {
    release();
    return false;
  }
  auto bookmark = platform_.bookmarks->createBookmark(path);
  if (!bookmark) {
    release();
    return false;
  }
  Watch watch{platform::UUID::generate(), WatchKind::file(path, platform::lastPathComponent(path)),
              now()};
  active_.push_back(watch);
  urls_[watch.id] = path;
  if (granted) scopedIDs_.insert(watch.id);
  bookmarks_[watch.id.uuidString()] = *bookmark;
  // A store that cannot record it does not stop the watch.
  store().upsert(watch, *bookmark);
  FileCompletionDetector detector(kQuietSeconds);
  detector.observe(snapshot->totalBytes, snapshot->hasPartialFiles, watch.startedAt);
  detectors_.insert_or_assign(watch.id, detector);
  changed();
  return true;
}

bool VGXHubWatches::watchAppWithProcessIdentifier(std::int32_t processIdentifier) {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (processIdentifier < 1) return false;
  const auto application = runningApplication(*platform_.applications, processIdentifier);
  if (!application || !isProcessAlive(processIdentifier) || !application->bundleIdentifier) {
    return false;
  }
  for (const Watch& watch : active_) {
    if (const auto* app = watch.kind.asApp(); app && app->processIdentifier == processIdentifier) {
      return true;
    }
  }
  const std::string& bundle = *application->bundleIdentifier;
  Watch watch{
      platform::UUID::generate(),
      WatchKind::app(processIdentifier, bundle,
                     application->localizedName.empty() ? bundle : application->localizedName),
      now()};
  active_.push_back(watch);
  followProcess(processIdentifier);
  store().upsert(watch, {});
  changed();
  return true;
}

bool VGXHubWatches::watchProcessWithPid(std::int32_t pid, const std::string& label) {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (pid < 1 || !isProcessAlive(pid)) return false;
  for (const Watch& watch : active_) {
    if (const auto* process = watch.kind.asProcess();
        process && process->processIdentifier == pid) {
      ++processClients_[pid];
      return true;
    }
  }
  processClients_[pid] = 1;
  // Never saved: a process does not outlive a restart.
  active_.push_back(
      Watch{platform::UUID::generate(), WatchKind::process(pid, processLabel(pid, label)), now()});
  followProcess(pid);
  changed();
  return true;
}

void VGXHubWatches::unwatchProcessWithPid(std::int32_t pid) {
  VIGILIX_DCHECK_MAIN_THREAD();
  const auto count = processClients_.find(pid);
  const int left = (count == processClients_.end() ? 1 : count->second) - 1;
  if (left >= 1) {
    count->second = left;
    return;
  }
  processClients_.erase(pid);
  std::vector<platform::UUID> ended;
  for (const Watch& watch : active_) {
    if (const auto* process = watch.kind.asProcess();
        process && process->processIdentifier == pid) {
      ended.push_back(watch.id);
    }
  }
  for (const platform::UUID& id : ended) remove(id);
  if (!ended.empty()) changed();
}

void VGXHubWatches::cancelWatchWithIDString(const std::string& idString) {
  VIGILIX_DCHECK_MAIN_THREAD();
  const auto id = platform::UUID::fromString(idString);
  if (!id) return;
  store().setState(id->uuidString(), VGXSavedWatchState::stopped());
  remove(*id);
  changed();
}

VGXWatchStore& VGXHubWatches::store() {
  if (!store_) {
    store_ = std::make_unique<VGXWatchStore>(defaults_);
    store_->load();
  }
  return *store_;
}

void VGXHubWatches::endAll() {
  VIGILIX_DCHECK_MAIN_THREAD();
  std::vector<VGXSavedWatch> saved = store().load();
  for (VGXSavedWatch& entry : saved) entry.state = VGXSavedWatchState::stopped();
  store().save(saved, false);
  std::vector<platform::UUID> live;
  for (const Watch& watch : active_) live.push_back(watch.id);
  for (const platform::UUID& id : live) remove(id);
}

// A watch the store never recorded (it could not write) has no entry and
// keeps running; only an entry that says otherwise ends it.
void VGXHubWatches::pruneAfterSettingsChange() {
  VIGILIX_DCHECK_MAIN_THREAD();
  const std::vector<VGXSavedWatch> saved = store().load();
  std::vector<platform::UUID> ended;
  for (const Watch& watch : active_) {
    if (watch.kind.isProcess()) continue;
    const std::string id = watch.id.uuidString();
    const auto entry = std::ranges::find(saved, id, &VGXSavedWatch::id);
    if (entry != saved.end() && !entry->state.isActive()) ended.push_back(watch.id);
  }
  for (const platform::UUID& id : ended) remove(id);
}

void VGXHubWatches::remove(const platform::UUID& id) {
  if (scopedIDs_.erase(id) > 0) {
    if (auto url = urls_.find(id); url != urls_.end()) {
      platform_.bookmarks->stopAccessing(url->second);
    }
  }
  urls_.erase(id);
  detectors_.erase(id);
  bookmarks_.erase(id.uuidString());
  const auto first = std::ranges::find(active_, id, &Watch::id);
  if (first == active_.end()) return;
  std::optional<std::int32_t> followed;
  if (const auto* process = first->kind.asProcess()) {
    processClients_.erase(process->processIdentifier);
    followed = process->processIdentifier;
  } else if (const auto* app = first->kind.asApp()) {
    followed = app->processIdentifier;
  }
  std::erase_if(active_, [&](const Watch& watch) { return watch.id == id; });
  if (followed) unfollowProcessIfUnwatched(*followed);
}

void VGXHubWatches::restore() {
  VIGILIX_DCHECK_MAIN_THREAD();
  const platform::Date at = now();
  for (const VGXSavedWatch& entry : store().load()) {
    const auto id = platform::UUID::fromString(entry.id);
    if (!entry.state.isActive() || !id ||
        std::ranges::find(active_, *id, &Watch::id) != active_.end()) {
      continue;
    }
    Watch watch = entry.watch.value_or(Watch{*id, WatchKind::file("", entry.label), at});
    // The entry's identifier is the one the store knows the watch by.
    watch.id = *id;
    if (watch.kind.isProcess()) {
      store().setState(entry.id, VGXSavedWatchState::stopped());
      continue;
    }
    if (const auto* app = watch.kind.asApp()) {
      const auto running = runningApplication(*platform_.applications, app->processIdentifier);
      if (isProcessAlive(app->processIdentifier) && running &&
          isSavedApp(*running, app->bundleIdentifier)) {
        active_.push_back(watch);
        followProcess(app->processIdentifier);
      } else {
        store().setState(entry.id, VGXSavedWatchState::stopped());
      }
      continue;
    }
    const std::optional<std::string> path =
        resolveBookmark_ ? resolveBookmark_(entry.bookmark) : std::nullopt;
    if (!path) {
      store().setState(entry.id, VGXSavedWatchState::suspended(kChooseFileAgain));
      continue;
    }
    const bool granted = platform_.bookmarks->startAccessing(*path);
    if (!FileCompletionDetector::snapshot(*path)) {
      if (granted) platform_.bookmarks->stopAccessing(*path);
      store().setState(entry.id, VGXSavedWatchState::suspended(kChooseFileAgain));
      continue;
    }
    watch.kind = WatchKind::file(*path, entry.label);
    if (granted) scopedIDs_.insert(watch.id);
    urls_[watch.id] = *path;
    bookmarks_[entry.id] = entry.bookmark;
    detectors_.insert_or_assign(watch.id, FileCompletionDetector(kQuietSeconds));
    active_.push_back(watch);
  }
  changed();
}

void VGXHubWatches::changed() {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (active_.empty()) {
    if (timer_) timer_->invalidate();
    timer_.reset();
  } else if (!timer_) {
    timer_ = platform_.mainLoop->makeTimer(
        now() + kCheckInterval, kCheckInterval, true,
        weakly(this, [](VGXHubWatches& watches) { watches.evaluate(); }));
    platform_.mainLoop->addTimer(timer_, platform::RunLoopMode::Common);
  }
  if (didChange_) didChange_();
  platform_.notifications->post(kWatchesChangedNotification, this);
}

void VGXHubWatches::evaluate() {
  const platform::Date at = now();
  std::vector<Watch> finished;
  // The names the notices give, by watch: a renamed download is named as it became.
  std::map<std::string, std::string> finishedNames;
  std::vector<platform::UUID> missing;
  for (const Watch& watch : active_) {
    if (const auto* process = watch.kind.asProcess()) {
      if (!isProcessAlive(process->processIdentifier)) finished.push_back(watch);
    } else if (const auto* app = watch.kind.asApp()) {
      const auto running = runningApplication(*platform_.applications, app->processIdentifier);
      if (!isProcessAlive(app->processIdentifier) || !running ||
          !isSavedApp(*running, app->bundleIdentifier)) {
        finished.push_back(watch);
      }
    } else if (const auto* file = watch.kind.asFile()) {
      const auto url = urls_.find(watch.id);
      const std::string target = url != urls_.end() ? url->second : file->path;
      if (renamedToFinalName(*platform_.files, file->path)) {
        finished.push_back(watch);
        finishedNames[watch.id.uuidString()] =
            platform::lastPathComponent(platform::deletingPathExtension(file->path));
        continue;
      }
      const std::optional<FileSnapshot> snapshot = FileCompletionDetector::snapshot(target);
      if (!snapshot) {
        if (!platform_.files->fileExists(target)) missing.push_back(watch.id);
        continue;
      }
      auto detector = detectors_.find(watch.id);
      if (detector != detectors_.end() &&
          detector->second.observe(snapshot->totalBytes, snapshot->hasPartialFiles, at)) {
        finished.push_back(watch);
      }
    }
  }
  if (finished.empty() && missing.empty()) return;
  for (const platform::UUID& id : missing) {
    store().setState(id.uuidString(), VGXSavedWatchState::suspended(kChooseFileAgain));
    remove(id);
  }
  if (finished.empty()) {
    changed();
    return;
  }
  for (const Watch& watch : finished) {
    store().setState(watch.id.uuidString(), VGXSavedWatchState::stopped());
    remove(watch.id);
  }
  changed();
  for (const Watch& watch : finished) {
    const auto renamed = finishedNames.find(watch.id.uuidString());
    platform_.notifications->post(
        kWatchFinishedNotification, this,
        {{kFinishedKindKey, watch.kind.isFile() ? "file" : "app"},
         {kFinishedNameKey, renamed != finishedNames.end() ? renamed->second : watch.label()}});
  }
}

std::vector<TriggerReason> VGXHubWatches::reasons() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  std::vector<TriggerReason> reasons;
  reasons.reserve(active_.size());
  for (const Watch& watch : active_) reasons.push_back(watch.triggerReason());
  return reasons;
}

bool VGXHubWatches::isProcessAlive(std::int32_t pid) {
  if (auto followed = followed_.find(pid); followed != followed_.end()) {
    return !followed->second.exited;
  }
  return platform::DispatchProcessSource::make(pid, *platform_.mainQueue) != nullptr;
}

void VGXHubWatches::followProcess(std::int32_t pid) {
  if (followed_.contains(pid)) return;
  FollowedProcess& followed = followed_[pid];
  followed.source = platform::DispatchProcessSource::make(pid, *platform_.mainQueue);
  // Gone between the check and now: the next check ends its watches.
  if (!followed.source) {
    followed.exited = true;
    return;
  }
  followed.source->setEventHandler(weakly(this, [pid](VGXHubWatches& watches) {
    if (auto entry = watches.followed_.find(pid); entry != watches.followed_.end()) {
      entry->second.exited = true;
    }
  }));
  followed.source->resume();
}

void VGXHubWatches::unfollowProcessIfUnwatched(std::int32_t pid) {
  const bool stillWatched = std::ranges::any_of(active_, [pid](const Watch& watch) {
    const auto* app = watch.kind.asApp();
    const auto* process = watch.kind.asProcess();
    return (app && app->processIdentifier == pid) || (process && process->processIdentifier == pid);
  });
  if (stillWatched) return;
  auto followed = followed_.find(pid);
  if (followed == followed_.end()) return;
  if (followed->second.source) followed->second.source->cancel();
  followed_.erase(followed);
}

}  // namespace vigilix
