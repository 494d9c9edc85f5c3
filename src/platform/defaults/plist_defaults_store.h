#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/defaults/defaults_store.h"
#include "platform/fs/file_system.h"
#include "platform/fs/file_version.h"
#include "platform/fs/path_watch.h"

namespace vigilix::platform {

// The property-list files of one domain.
struct DefaultsFiles {
  FileSystem::Path user;
  // Managed values; where two files hold a key, the later one wins.
  std::vector<FileSystem::Path> managed;
  FileSystem::Path anyUser;
  // Where an earlier version kept the user's file under another name: taken
  // over (renamed to `user`) when `user` does not exist yet.
  std::optional<FileSystem::Path> formerUser = std::nullopt;
};

// The files where the standard folders put them (platform/fs/standard_folders.h):
// the user's in the configuration home, managed and any-user ones under the
// file-system root. A domain or suite name stays one file inside its folder;
// the app-group suite's user file is named for what it holds, the state the
// programs share, and its managed files keep the suite's name.
DefaultsFiles defaultsFilesFor(const std::string& domain, bool isSuite,
                               const std::string& userName);

// The managed-preferences folder as a real path.
FileSystem::Path managedPreferencesFolder();
// The managed files named `fileName` in `folder`: the machine-wide one, then the user's
// ("<folder>/<userName>/<fileName>") when `userName` is a single path component.
std::vector<FileSystem::Path> managedPreferenceFiles(const FileSystem::Path& folder,
                                                     const std::string& fileName,
                                                     const std::string& userName);

// Keeps the user's values in one XML property list (binary when a value
// cannot be written exactly as XML; both are read), written atomically and
// only when a value changed; the file is read again only when it changed
// since the last reading, which the files' events tell without looking at them where inotify
// follows them. A file that cannot be decoded is moved aside and
// reported, never written over; an empty one changed in the last moments is another writer's
// save under way, neither read as empty nor written over until it ends. Opening removes the
// temporary files that killed writes left beside the user's file. Managed and any-user files belong
// to the administrator: a damaged one is reported and ignored, but left in place.
class PlistDefaultsStore final : public DefaultsStore {
 public:
  explicit PlistDefaultsStore(DefaultsFiles files);

  std::expected<PropertyDictionary, DefaultsError> readUserValues() override;
  std::expected<void, DefaultsError> writeUserValues(const DefaultsChanges& changes) override;
  PropertyDictionary readManagedValues() override;
  PropertyDictionary readAnyUserValues() override;
  bool unchangedSinceRead() override;

  const DefaultsFiles& files() const { return files_; }

 private:
  std::expected<PropertyDictionary, DefaultsError> readUserLocked();
  // Puts the encoded file in place; false when another writer changed the file since `read`
  // (none: there was no file), which is then left as that writer left it.
  std::expected<bool, std::string> placeUserFile(const std::string& encoded,
                                                 const std::optional<FileVersion>& read);
  void takeOverFormerFile();
  void removeStaleTemporaryFiles();
  // Whether no event came for the followed files `first` to `first + count - 1` since the
  // last asking; false when they are not followed.
  bool unchanged(std::size_t first, std::size_t count);

  DefaultsFiles files_;
  // The user's file, then each managed one, then the any-user one.
  std::optional<PathChanges> changes_;
  // What the managed and any-user readings answered, while their files are followed.
  std::optional<PropertyDictionary> managedAsRead_;
  std::optional<PropertyDictionary> anyUserAsRead_;
  // The user's file as last read, and what it held then (nothing when it was missing).
  std::optional<FileVersion> readVersion_;
  PropertyDictionary readValues_;
  // Whether readValues_ is what the last reading answered and the file is followed since.
  bool userFollowed_ = false;
};

}  // namespace vigilix::platform
