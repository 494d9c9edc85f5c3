#include "platform/defaults/plist_defaults_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/base/logger.h"
#include "platform/defaults/property_list_codec.h"
#include "platform/defaults/user_defaults.h"
#include "platform/fs/descriptor_calls.h"
#include "platform/fs/file_lock.h"
#include "platform/fs/path_component.h"
#include "platform/fs/stale_temporaries.h"
#include "platform/fs/standard_folders.h"
#include "platform/fs/unique_fd.h"
#include "platform/runloop/clock.h"

namespace vigilix::platform {

namespace {

// The user's own file is XML, which a person can read and edit. Values XML
// cannot hold exactly (dates with fractions of a second, text that is not
// valid XML) keep the whole file binary rather than change.
std::expected<std::string, std::string> encodeUserFile(const PropertyValue& values) {
  auto xml = encodePropertyList(values, PropertyListFormat::Xml);
  if (xml && decodePropertyList(*xml) == values) return xml;
  return encodePropertyList(values, PropertyListFormat::Binary);
}

const Logger& log() {
  static const Logger logger("defaults");
  return logger;
}

// Empty: a file with no bytes at all, which is also what a writer saving in place leaves
// between its truncation and its write.
enum class Decoded { Ok, Missing, Empty, Damaged, Unreadable };

// Our new file beside the user's, until it is swapped in.
constexpr std::string_view kNewFileSuffix = ".vigilix-new";

// How long a file may have been empty and still be one being written.
constexpr double kEmptyWhileWrittenSeconds = 2;

struct ReadOutcome {
  Decoded state = Decoded::Missing;
  PropertyDictionary values;
  std::string message;
};

ReadOutcome readDictionary(const FileSystem::Path& path) {
  auto bytes = FileSystem::readFile(path);
  if (!bytes) {
    if (bytes.error().isNotFound()) return {Decoded::Missing, {}, {}};
    return {Decoded::Unreadable, {}, bytes.error().message};
  }
  if (bytes->empty()) return {Decoded::Empty, {}, "the file is empty"};
  auto decoded = decodePropertyList(*bytes);
  if (!decoded) return {Decoded::Damaged, {}, decoded.error()};
  if (!decoded->isDictionary()) return {Decoded::Damaged, {}, "top level is not a dictionary"};
  return {Decoded::Ok, std::get<PropertyDictionary>(std::move(decoded->value)), {}};
}

// Holds an exclusive lock on a folder while the user's file in it is read,
// merged and replaced, so that two writers cannot lose each other's keys.
class FolderLock {
 public:
  // Reading needs no folder that does not exist yet; writing creates it.
  FolderLock(const FileSystem::Path& folder, bool create) {
    if (create) {
      std::error_code ignored;
      std::filesystem::create_directories(folder, ignored);
    }
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.valid()) return;
    if (auto held = FileLock::acquireExclusive(std::move(fd))) lock_.emplace(std::move(*held));
  }

 private:
  std::optional<FileLock> lock_;
};

PropertyDictionary readSystemFile(const FileSystem::Path& path, std::string_view what) {
  auto outcome = readDictionary(path);
  switch (outcome.state) {
    case Decoded::Ok:
      return std::move(outcome.values);
    case Decoded::Missing:
      return {};
    case Decoded::Empty:
    case Decoded::Damaged:
      log().error("Ignoring damaged {} file {}: {}", what, path.string(), outcome.message);
      return {};
    case Decoded::Unreadable:
      log().error("Cannot read {} file: {}", what, outcome.message);
      return {};
  }
  return {};
}

}  // namespace

DefaultsFiles defaultsFilesFor(const std::string& domain, bool isSuite,
                               const std::string& userName) {
  DefaultsFiles files;
  const StandardFolder folder =
      isSuite ? StandardFolder::appGroupPreferences : StandardFolder::userPreferences;
  const FileSystem::Path named = propertyListFile(folder, domain);
  files.user = named;
  if (isSuite && domain == kAppGroupSuite) {
    files.user = propertyListFile(folder, kAppGroupSuiteFileName);
    files.formerUser = named;
  }
  files.managed =
      managedPreferenceFiles(managedPreferencesFolder(), named.filename().string(), userName);
  files.anyUser = propertyListFile(StandardFolder::anyUserPreferences, domain);
  return files;
}

FileSystem::Path managedPreferencesFolder() {
  return standardFolder(StandardFolder::managedPreferences);
}

std::vector<FileSystem::Path> managedPreferenceFiles(const FileSystem::Path& folder,
                                                     const std::string& fileName,
                                                     const std::string& userName) {
  std::vector<FileSystem::Path> files{folder / fileName};
  if (isSinglePathComponent(userName)) files.push_back(folder / userName / fileName);
  return files;
}

PlistDefaultsStore::PlistDefaultsStore(DefaultsFiles files) : files_(std::move(files)) {
  takeOverFormerFile();
  removeStaleTemporaryFiles();
  std::vector<WatchedFolder> followed;
  const auto follow = [&](const FileSystem::Path& file) {
    followed.push_back({file.parent_path(), {file.filename().string()}});
  };
  follow(files_.user);
  for (const auto& managed : files_.managed) follow(managed);
  follow(files_.anyUser);
  changes_ = PathChanges::follow(std::move(followed));
}

bool PlistDefaultsStore::unchanged(std::size_t first, std::size_t count) {
  return changes_ && !changes_->changed(first, count);
}

void PlistDefaultsStore::takeOverFormerFile() {
  if (!files_.formerUser || FileSystem::exists(files_.user) ||
      !FileSystem::exists(*files_.formerUser))
    return;
  // Under the lock, so that two programs starting together rename it once.
  FolderLock lock(files_.user.parent_path(), false);
  if (FileSystem::exists(files_.user) || !FileSystem::exists(*files_.formerUser)) return;
  if (std::rename(files_.formerUser->c_str(), files_.user.c_str()) == 0) return;
  // Kept under its former name rather than read as empty.
  log().error("Cannot rename {} to {}: {}; it stays under its former name",
              files_.formerUser->string(), files_.user.filename().string(), std::strerror(errno));
  files_.user = *files_.formerUser;
}

void PlistDefaultsStore::removeStaleTemporaryFiles() {
  const FileSystem::Path folder = files_.user.parent_path();
  if (!FileSystem::exists(folder)) return;
  // Every write of ours holds this lock while its temporary file exists, so
  // what is left now was left by a write that was killed.
  FolderLock lock(folder, false);
  const std::string fileName = files_.user.filename().string();
  const std::string newFile = fileName + std::string(kNewFileSuffix);
  removeStaleTemporaries(folder, [&](std::string_view name) {
    const auto target = atomicWriteTarget(name);
    return name == newFile || target == fileName || target == newFile;
  });
}

std::expected<PropertyDictionary, DefaultsError> PlistDefaultsStore::readUserValues() {
  if (userFollowed_ && unchanged(0, 1)) return readValues_;
  FolderLock lock(files_.user.parent_path(), false);
  auto values = readUserLocked();
  userFollowed_ = changes_ && values;
  return values;
}

std::expected<PropertyDictionary, DefaultsError> PlistDefaultsStore::readUserLocked() {
  // Taken before the reading: a change made during it shows at the next one.
  std::optional<FileVersion> version;
  if (auto found = versionOfPath(files_.user)) version = *found;
  if (version && version == readVersion_) return readValues_;
  readVersion_.reset();
  auto outcome = readDictionary(files_.user);
  const std::string path = files_.user.string();
  switch (outcome.state) {
    case Decoded::Ok:
      readVersion_ = version;
      readValues_ = outcome.values;
      return std::move(outcome.values);
    case Decoded::Empty:
      // Another writer may be half way through saving in place: neither moved aside nor
      // written over until it has finished, or plainly left the file empty.
      if (version && Clock::current().now().timeIntervalSince1970() -
                             static_cast<double>(version->changedNanoseconds) / 1e9 <
                         kEmptyWhileWrittenSeconds) {
        return std::unexpected(
            DefaultsError{DefaultsError::Kind::Unreadable, path, outcome.message, std::nullopt});
      }
      readVersion_ = version;
      readValues_.clear();
      return PropertyDictionary{};
    case Decoded::Missing:
      readValues_.clear();
      return PropertyDictionary{};
    case Decoded::Unreadable:
      log().error("Cannot read defaults: {}", outcome.message);
      return std::unexpected(
          DefaultsError{DefaultsError::Kind::Unreadable, path, outcome.message, std::nullopt});
    case Decoded::Damaged:
      break;
  }
  auto moved = FileSystem::moveAside(files_.user, Clock::current().now());
  if (!moved) {
    // Left where it is, it must not be written over either.
    log().error("Damaged defaults file {} ({}) cannot be moved aside: {}", path, outcome.message,
                moved.error().message);
    return std::unexpected(DefaultsError{DefaultsError::Kind::Unreadable, path,
                                         outcome.message + "; " + moved.error().message,
                                         std::nullopt});
  }
  log().error("Damaged defaults file {} ({}) moved aside to {}; starting empty", path,
              outcome.message, moved->string());
  return std::unexpected(
      DefaultsError{DefaultsError::Kind::Damaged, path, outcome.message, moved->string()});
}

std::expected<void, DefaultsError> PlistDefaultsStore::writeUserValues(
    const DefaultsChanges& changes) {
  FolderLock lock(files_.user.parent_path(), true);
  const std::string path = files_.user.string();
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    auto current = readUserLocked();
    PropertyDictionary values;
    if (current) {
      values = std::move(*current);
    } else if (current.error().kind != DefaultsError::Kind::Damaged) {
      return std::unexpected(current.error());
    }
    // What the merge starts from: none when there was no file.
    const std::optional<FileVersion> read = current ? readVersion_ : std::nullopt;
    std::string unstorable;
    // A damaged file, moved aside, is written anew even with no change.
    bool changed = !current;
    for (const auto& [key, value] : changes) {
      if (!value) {
        changed = values.erase(key) > 0 || changed;
        continue;
      }
      // One value the format cannot hold must not keep every other key unsaved.
      if (auto probe = encodePropertyList(*value, PropertyListFormat::Binary); !probe) {
        log().error("Cannot store {} in {}: {}", key, path, probe.error());
        unstorable += (unstorable.empty() ? "" : ", ") + key + ": " + probe.error();
        continue;
      }
      if (auto stored = values.find(key); stored != values.end() && stored->second == *value) {
        continue;
      }
      values[key] = *value;
      changed = true;
    }
    const auto outcome = [&]() -> std::expected<void, DefaultsError> {
      if (unstorable.empty()) return {};
      return std::unexpected(
          DefaultsError{DefaultsError::Kind::Unstorable, path, unstorable, std::nullopt});
    };
    if (!changed) return outcome();
    auto encoded = encodeUserFile(PropertyValue(std::move(values)));
    if (!encoded) {
      log().error("Cannot encode defaults for {}: {}", path, encoded.error());
      return std::unexpected(
          DefaultsError{DefaultsError::Kind::WriteFailed, path, encoded.error(), std::nullopt});
    }
    userFollowed_ = false;
    auto placed = placeUserFile(*encoded, read);
    if (!placed) {
      log().error("Cannot write defaults: {}", placed.error());
      return std::unexpected(
          DefaultsError{DefaultsError::Kind::WriteFailed, path, placed.error(), std::nullopt});
    }
    if (*placed) return outcome();
    if (attempt == kAttempts) {
      return std::unexpected(DefaultsError{DefaultsError::Kind::WriteFailed, path,
                                           "another program keeps writing the file", std::nullopt});
    }
  }
}

// Other programs write the file without our lock. Ours is swapped in rather than renamed over,
// so that a file another writer put in place since the reading is seen in what was displaced,
// and put back: false, to merge with it again. Through a link, or where the file system cannot
// swap, it is renamed over as before.
std::expected<bool, std::string> PlistDefaultsStore::placeUserFile(
    const std::string& encoded, const std::optional<FileVersion>& read) {
  const FileSystem::Path temporary = files_.user.string() + std::string(kNewFileSuffix);
  struct stat link {};
  if (::lstat(files_.user.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    auto written = FileSystem::writeFileAtomically(files_.user, encoded, 0600);
    if (!written) return std::unexpected(written.error().message);
    return true;
  }
  if (auto written = FileSystem::writeFileAtomically(temporary, encoded, 0600); !written) {
    return std::unexpected(written.error().message);
  }
  const auto ours = versionOfPath(temporary);
  UniqueFd folder(::open(files_.user.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const std::string name = files_.user.filename().string();
  const std::string temporaryName = temporary.filename().string();
  const auto drop = [&] { (void)unlinkAt(folder.get(), temporaryName); };
  if (!folder.valid() || !ours) {
    (void)std::remove(temporary.c_str());
    return std::unexpected("cannot open " + files_.user.parent_path().string());
  }
  if (!read) {
    const auto renamed = renameNoReplaceAt(folder.get(), temporaryName, name);
    if (renamed) return true;
    drop();
    if (renamed.error() == EEXIST) return false;
    return std::unexpected(std::string(std::strerror(renamed.error())));
  }
  if (auto swapped = exchangeAt(folder.get(), temporaryName, name); !swapped) {
    if (swapped.error() == EINVAL && renameAt(folder.get(), temporaryName, name)) return true;
    drop();
    if (swapped.error() == ENOENT) return false;
    return std::unexpected(std::string(std::strerror(swapped.error())));
  }
  // A rename changes a file's change time, not its contents' time.
  const auto displaced = versionOfPath(temporary);
  const auto same = [](const FileVersion& a, const FileVersion& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedNanoseconds == b.modifiedNanoseconds;
  };
  if (displaced && same(*displaced, *read)) {
    drop();
    return true;
  }
  const auto now = versionOfPath(files_.user);
  if (now && now->inode == ours->inode) (void)exchangeAt(folder.get(), temporaryName, name);
  drop();
  return false;
}

bool PlistDefaultsStore::unchangedSinceRead() {
  if (!userFollowed_ || !managedAsRead_ || !anyUserAsRead_) return false;
  if (unchanged(0, files_.managed.size() + 2)) return true;
  // The events are taken: each layer looks at its files again.
  userFollowed_ = false;
  managedAsRead_.reset();
  anyUserAsRead_.reset();
  return false;
}

PropertyDictionary PlistDefaultsStore::readManagedValues() {
  if (managedAsRead_ && unchanged(1, files_.managed.size())) return *managedAsRead_;
  PropertyDictionary merged;
  for (const auto& path : files_.managed) {
    for (auto& [key, value] : readSystemFile(path, "managed preferences")) {
      merged[key] = std::move(value);
    }
  }
  if (changes_) managedAsRead_ = merged;
  return merged;
}

PropertyDictionary PlistDefaultsStore::readAnyUserValues() {
  if (anyUserAsRead_ && unchanged(1 + files_.managed.size(), 1)) return *anyUserAsRead_;
  auto values = readSystemFile(files_.anyUser, "preferences");
  if (changes_) anyUserAsRead_ = values;
  return values;
}

}  // namespace vigilix::platform
