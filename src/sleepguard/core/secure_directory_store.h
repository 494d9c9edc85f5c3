#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/fs/file_lock.h"
#include "platform/fs/unique_fd.h"
#include "sleepguard/core/guard_collaborators.h"
#include "sleepguard/core/guard_lock_name.h"
#include "sleepguard/core/guard_values.h"
#include "sleepguard/core/path_watch.h"

namespace vigilix {

// The most bytes a record may hold, on write and on read.
inline constexpr std::size_t kVGXGuardRecordSizeLimit = 16384;

// The name of a record's temporary file: ".tmp-" and a UUID's text.
bool isTemporaryRecordName(std::string_view name);

// Records of the root services in a root-owned directory. The path is walked from the
// file-system root without following links, checking owner, mode and ACLs of every directory,
// and walked again at the next operation after anything on it may have changed (VGXPathWatch:
// a directory's owner, mode, ACL or place, or an entry on the way); between, the directory
// walked is opened again from the descriptor kept of it. Where changes cannot be followed every
// operation walks. Record files must be root's, mode 0600, one link. Writes replace a record
// atomically and durably, so readers see the old or the new record. Failures are
// VGXGuardError::io with a fixed text ("unsafePath", "rename: errno 5", ...). No lock of its own
// (callers serialise), except the one on the directory that lets `create` remove temporary
// files left by a killed write.
class VGXSecureDirectoryStore final : public VGXGuardStore {
 public:
  // `path` is a system path ("/var/lib/vigilix") of at least two components without "." or
  // ".."; it maps under the file-system root as it is now. Walks it once before answering.
  static std::expected<std::unique_ptr<VGXSecureDirectoryStore>, VGXGuardError> create(
      std::string_view path, std::uint32_t expectedOwnerUID = 0);

  VGXFileRead read(const VGXGuardFile& file) override;
  std::expected<void, VGXGuardError> write(const VGXGuardFile& file,
                                           const platform::Bytes& data) override;
  std::expected<void, VGXGuardError> writeUnflushed(const VGXGuardFile& file,
                                                    const platform::Bytes& data) override;
  // The mark is the record's modification time, set without following a link.
  std::expected<void, VGXGuardError> mark(const VGXGuardFile& file,
                                          std::uint64_t nanoseconds) override;
  std::optional<std::uint64_t> markOf(const VGXGuardFile& file) override;
  // Told by the watch on the directory: always true where changes cannot be followed.
  bool mayHaveChanged(const VGXGuardFile& file) override;
  // A missing record is success.
  std::expected<void, VGXGuardError> remove(const VGXGuardFile& file) override;
  // Renames the record to "<name>.corrupt-<UUID>" in the directory.
  std::expected<void, VGXGuardError> quarantine(const VGXGuardFile& file) override;

  // Runs `body` holding an exclusive flock on the lock file (created 0600 when missing),
  // waiting without a time-out for another holder. Answers the body's result, or the lock's
  // failure; a body answering std::expected<T, VGXGuardError> is answered as it is.
  template <class Body>
  auto withLock(VGXGuardLockName name, Body&& body);

  const std::vector<std::string>& components() const { return components_; }
  std::uint32_t expectedOwnerUID() const { return expectedOwnerUID_; }

 private:
  VGXSecureDirectoryStore(std::filesystem::path root, std::vector<std::string> components,
                          std::uint32_t expectedOwnerUID);

  // A descriptor of its own on the verified directory, for a lock or a write.
  std::expected<platform::UniqueFd, VGXGuardError> openVerifiedDirectory() const;
  // Runs `use` on the verified directory as kept (under its lock), opening nothing more.
  std::expected<void, VGXGuardError> withVerifiedDirectory(
      const std::function<void(int)>& use) const;
  // Under verifiedMutex_: the kept directory, while nothing on its path changed.
  bool keptIsVerified() const;
  // Under verifiedMutex_: walks the path again, watching it when it can.
  std::expected<platform::UniqueFd, VGXGuardError> walk() const;
  std::expected<void, VGXGuardError> checkDirectory(int fd) const;
  std::expected<platform::FileLock, VGXGuardError> lock(VGXGuardLockName name) const;
  std::expected<void, VGXGuardError> writeRecord(const VGXGuardFile& file,
                                                 const platform::Bytes& data, bool flush);

  std::filesystem::path root_;
  std::vector<std::string> components_;
  std::uint32_t expectedOwnerUID_;
  // The directory as last walked, while nothing on its path changed.
  mutable std::mutex verifiedMutex_;
  mutable platform::UniqueFd verified_;
  mutable std::unique_ptr<VGXPathWatch> watch_;
};

namespace secure_store_detail {
template <class T>
struct IsGuardExpected : std::false_type {};
template <class T>
struct IsGuardExpected<std::expected<T, VGXGuardError>> : std::true_type {};
}  // namespace secure_store_detail

template <class Body>
auto VGXSecureDirectoryStore::withLock(VGXGuardLockName name, Body&& body) {
  using Result = std::invoke_result_t<Body&>;
  using Answer = std::conditional_t<secure_store_detail::IsGuardExpected<Result>::value, Result,
                                    std::expected<Result, VGXGuardError>>;
  auto held = lock(name);
  if (!held) return Answer(std::unexpect, held.error());
  if constexpr (std::is_void_v<Result>) {
    body();
    return Answer();
  } else {
    return Answer(body());
  }
}

}  // namespace vigilix
