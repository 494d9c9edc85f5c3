#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/system/desktop_entries.h"
#include "platform/system/process_naming.h"

namespace vigilix::platform {

struct RunningApplication {
  std::int32_t processIdentifier = 0;
  // None when the application has no identifier.
  std::optional<std::string> bundleIdentifier;
  // The name shown to the user; empty when there is none.
  std::string localizedName{};
  // An application a person launches (a desktop entry names it), not a
  // helper or background process.
  bool isRegular = false;
  // The icon-theme name (or path) its desktop entry gives; empty when none.
  std::string iconName{};
  // The desktop id earlier versions knew it by, which settings they saved may name: that of
  // the entry giving its interpreter the script it is identified by. Empty when none.
  std::string formerIdentifier{};

  bool operator==(const RunningApplication&) const = default;
};

// The workspace's view of the running applications.
class RunningApplications {
 public:
  virtual ~RunningApplications() = default;
  // Empty when they cannot be listed.
  virtual std::vector<RunningApplication> runningApplications() = 0;
  // The identifiers of the listed processes that have one, in their order (an application
  // of several processes repeats): all a trigger on applications needs, without the names.
  virtual std::vector<std::string> runningIdentifiers();
  // None when no application is frontmost, or that cannot be told.
  virtual std::optional<RunningApplication> frontmostApplication() = 0;

  // The shared workspace's list: the live /proc reader unless a test
  // installed another (nullptr restores it). Returns the one replaced.
  static RunningApplications& current();
  static RunningApplications* setCurrent(RunningApplications* applications);
};

// The person's own processes of <root>/proc in numeric order (those of their user, or of which
// they are the real user), one scan of /proc per listing, each file read relative to the
// listing's own handle on /proc. Another user's process is neither listed nor read: it is
// known by its folder and checked for having become the person's once in a dozen passes. A
// process's identifier (processIdentifier) is worked out once and kept while it is the same
// process (its /proc folder has the same inode number) running the same program: for a
// process whose executable can be read, a readlink of its exe link on the next listing and
// then once in a dozen; for one that cannot (a program that asked not to be inspected), a read
// of its kernel name likewise (a new program changes that name); for a kernel thread,
// known from the flags of its stat line, nothing. Kernel threads (no command line) and
// processes that are gone have no identifier. The name shown is that of the matching desktop
// entry of the XDG applications folders (by default those of the environment, mapped under
// <root>), else the identifier; a process is regular when such an entry names it and it is
// not an interpreter named by itself. The frontmost application is the process of the
// desktop's active window (ActiveWindowOwner), named the same way; none when that process has
// no identifier or is another user's.
// The desktop entries whose id a launcher's unit gives a process a name by: those that start an
// interpreter given no script. `any` tells whether there is one, so that a unit is read only then.
struct LauncherEntries {
  StartsInterpreter startsInterpreter;
  std::function<bool()> any;
  // The Flatpak apps entries run, by app id, and whether there is one: a process is then named
  // by the app's scope, read only while there is.
  std::function<bool(std::string_view appId)> runsFlatpak;
  std::function<bool()> anyFlatpak;
  // DesktopApplicationNames::desktopIdRunning.
  std::function<std::string(std::string_view identifier)> desktopIdRunning;
};

class LiveRunningApplications final : public RunningApplications {
 public:
  // The machine under the file-system root (FileSystem::root()).
  LiveRunningApplications();
  explicit LiveRunningApplications(std::filesystem::path root);
  LiveRunningApplications(std::filesystem::path root,
                          std::vector<std::filesystem::path> applicationFolders);
  std::vector<RunningApplication> runningApplications() override;
  std::vector<std::string> runningIdentifiers() override;
  std::optional<RunningApplication> frontmostApplication() override;

 private:
  // What judging a process again needs, kept while it is the same process.
  struct Known {
    std::int32_t pid = 0;
    bool kernelThread = false;
    bool own = true;        // the person's (isOwnProcess); another user's is not read
    bool readable = false;  // its exe link could be read: `program` is that link's
    // Its kernel name was found unchanged a pass after it was first read: past the moment
    // between a fork and the new program.
    bool settled = false;
    std::uint64_t inode = 0;  // of its /proc folder; 0 when not known
    // A fingerprint of its exe link's target, or of its kernel name when that cannot be read.
    std::uint64_t program = 0;
    std::string identifier;  // empty: none
    std::string formerIdentifier;
  };
  using Visit = std::function<void(std::int32_t pid, const std::optional<std::string>&,
                                   const std::string& formerIdentifier)>;

  std::vector<std::filesystem::path> folders() const;
  // `names` is looked up on first need and kept for the caller's next process.
  RunningApplication applicationFor(std::int32_t pid, std::optional<std::string> identifier,
                                    std::shared_ptr<const DesktopApplicationNames>& names);
  std::shared_ptr<const DesktopApplicationNames> currentNames();
  // Lists /proc and visits each process in numeric order with its identifier, from what the
  // previous listing found while it is the same process; the processes gone are forgotten.
  void scan(const Visit& visit);
  // The identifier of one process, kept like a listed one's.
  std::optional<std::string> identifierFor(std::int32_t pid);
  // What is known of one process from `prior` (taken when still true) and its files under the
  // open /proc; none when its stat line cannot be read either (nothing to keep).
  // `due`: a settled process that tells no executable is checked again.
  std::optional<Known> lookAt(int proc, std::int32_t pid, std::uint64_t inode, Known* prior,
                              bool due, const LauncherEntries& entries) const;
  // The identifier of a process read afresh, without what a listing kept.
  static std::optional<std::string> identifierOf(int proc, std::int32_t pid,
                                                 const LauncherEntries& entries);
  // Reads the desktop entries on its first question only.
  LauncherEntries launcherEntries();

  std::filesystem::path root_;
  uid_t user_ = ::geteuid();
  std::optional<std::vector<std::filesystem::path>> applicationFolders_;
  // Kept between listings while its files are unchanged: the trigger monitor
  // lists every few seconds.
  std::mutex namesMutex_;
  std::vector<std::filesystem::path> namesFolders_;
  std::shared_ptr<const DesktopApplicationNames> names_;
  // Sorted by pid. The previous listing's table is kept to reuse its storage.
  std::mutex knownMutex_;
  std::vector<Known> known_;
  std::vector<Known> previous_;
  std::uint32_t passes_ = 0;
};

}  // namespace vigilix::platform
