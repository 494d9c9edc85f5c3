#include "sleepguard/core/managed_policy_source.h"

#include <pwd.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/defaults/plist_defaults_store.h"
#include "platform/defaults/user_defaults.h"
#include "platform/fs/file_version.h"
#include "platform/fs/path_component.h"

namespace vigilix {

VGXManagedPolicySource::VGXManagedPolicySource(std::filesystem::path root,
                                               UsernameLookup usernameForUID)
    : root_(std::move(root)), usernameForUID_(std::move(usernameForUID)) {}

void VGXManagedPolicySource::setSettings(const VGXUserLidSettings& settings, std::uint32_t uid) {
  std::lock_guard held(lock_);
  settingsByUID_[uid] = settings;
}

std::optional<VGXGuardPolicy> VGXManagedPolicySource::policy(std::uint32_t uid) {
  VGXUserLidSettings settings = VGXUserLidSettings::defaultSettings();
  {
    std::lock_guard held(lock_);
    if (auto found = settingsByUID_.find(uid); found != settingsByUID_.end()) {
      settings = found->second;
    }
  }
  const auto name = usernameForUID_ ? usernameForUID_(uid) : std::nullopt;
  if (!name || !platform::isSinglePathComponent(*name)) return std::nullopt;
  std::lock_guard held(lock_);
  auto found = profilesByName_.find(*name);
  if (found == profilesByName_.end()) {
    Profiles made;
    made.files = platform::managedPreferenceFiles(
        root_, std::string(platform::kStandardDomain) + ".plist", *name);
    std::vector<platform::WatchedFolder> folders;
    for (const auto& file : made.files) {
      folders.push_back({file.parent_path(), {file.filename().string()}});
    }
    made.changes = platform::PathChanges::follow(std::move(folders));
    found = profilesByName_.emplace(*name, std::move(made)).first;
  }
  Profiles& profiles = found->second;
  // Followed from before the first read, so that a change made meanwhile is read next time.
  if (profiles.read.empty() || !profiles.changes ||
      profiles.changes->changed(0, profiles.files.size())) {
    profiles.read.clear();
    for (const auto& file : profiles.files) profiles.read.push_back(VGXProfileRead::load(file));
  }
  return VGXGuardPolicyCombiner::combine(settings, profiles.read.at(0), profiles.read.at(1));
}

std::optional<std::string> systemUsernameForUID(std::uint32_t uid) {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 ||
      found == nullptr || found->pw_name == nullptr) {
    return std::nullopt;
  }
  return std::string(found->pw_name);
}

VGXManagedPolicySource::UsernameLookup cachedUsernames(
    VGXManagedPolicySource::UsernameLookup lookup, std::filesystem::path database) {
  struct Cache {
    std::mutex lock;
    std::optional<platform::FileVersion> version;
    std::map<std::uint32_t, std::string> names;
  };
  return [lookup = std::move(lookup), database = std::move(database),
          cache = std::make_shared<Cache>()](std::uint32_t uid) -> std::optional<std::string> {
    const auto found = platform::versionOfPath(database);
    const auto version = found ? std::optional(*found) : std::nullopt;
    std::lock_guard held(cache->lock);
    if (!version || version != cache->version) {
      cache->names.clear();
      cache->version = version;
    }
    if (auto known = cache->names.find(uid); known != cache->names.end()) return known->second;
    auto name = lookup(uid);
    if (name && version) cache->names.emplace(uid, *name);
    return name;
  };
}

}  // namespace vigilix
