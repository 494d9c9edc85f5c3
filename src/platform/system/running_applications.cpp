#include "platform/system/running_applications.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/base/current_instance.h"
#include "platform/fs/descriptor_calls.h"
#include "platform/fs/file_system.h"
#include "platform/system/active_window.h"
#include "platform/system/desktop_entries.h"
#include "platform/system/proc_values.h"
#include "platform/system/process_naming.h"

namespace vigilix::platform {

namespace {

// "<pid>/<leaf>", relative to the listing's handle on /proc.
std::string entryName(std::int32_t pid, std::string_view leaf) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, pid).ptr;
  std::string name(digits, end);
  if (!leaf.empty()) name.append("/").append(leaf);
  return name;
}

// Up to `limit` bytes of one of the process's files, read through the listing's handle on
// /proc; none when it cannot be read (the process is gone, or is not ours to read).
std::optional<std::string> readProcessFile(int proc, std::int32_t pid, std::string_view leaf,
                                           std::size_t limit) {
  const auto file = openAt(proc, entryName(pid, leaf), O_RDONLY);
  if (!file) return std::nullopt;
  std::string text;
  bool failed = false;
  // Read into room left unfilled: most files are a small part of the limit.
  text.resize_and_overwrite(limit, [&](char* room, std::size_t size) {
    std::size_t length = 0;
    while (length < size) {
      const auto count =
          readSome(file->get(), {reinterpret_cast<std::uint8_t*>(room) + length, size - length});
      if (!count) {
        failed = true;
        return std::size_t{0};
      }
      if (*count == 0) break;
      length += *count;
    }
    return length;
  });
  if (failed) return std::nullopt;
  return text;
}

// How much of a command line naming needs: the program, its options and the script they leave.
constexpr std::size_t kCommandLineBytes = 8192;
// A cgroup file names a few hierarchies; a v1 machine's a dozen.
constexpr std::size_t kCgroupBytes = 4096;
// Room for any stat line: a 15-byte name and 50-odd numbers.
constexpr std::size_t kStatBytes = 1024;

// The argument vector of a process's command line, of which the last argument may have been
// cut at `kCommandLineBytes`; none when it holds none.
std::optional<std::vector<std::string>> argumentsIn(int proc, std::int32_t pid) {
  const auto commandLine = readProcessFile(proc, pid, "cmdline", kCommandLineBytes);
  if (!commandLine) return std::nullopt;
  return parseCommandLine(*commandLine);
}

// The app id of a process that runs in the scope of a Flatpak app an entry runs.
std::optional<std::string> flatpakIdentifierIn(int proc, std::int32_t pid,
                                               const LauncherEntries& entries) {
  if (!entries.anyFlatpak()) return std::nullopt;
  const auto cgroup = readProcessFile(proc, pid, "cgroup", kCgroupBytes);
  auto app = cgroup ? flatpakAppId(*cgroup) : std::nullopt;
  if (!app || !entries.runsFlatpak(*app)) return std::nullopt;
  return app;
}

// The identifier of a process, given its executable when that can be read and its kernel name.
std::optional<std::string> identifierIn(int proc, std::int32_t pid,
                                        std::optional<std::string_view> executable,
                                        std::string_view kernelName,
                                        const LauncherEntries& entries) {
  if (auto app = flatpakIdentifierIn(proc, pid, entries)) return app;
  const auto arguments = argumentsIn(proc, pid);
  if (!arguments) return std::nullopt;
  const auto cgroupFile = [&]() -> std::optional<std::string> {
    if (!entries.any()) return std::nullopt;
    return readProcessFile(proc, pid, "cgroup", kCgroupBytes);
  };
  return processIdentifier({executable, *arguments, kernelName},
                           {cgroupFile, entries.startsInterpreter});
}

// The kernel's name for the process in a stat line: it changes when the
// process runs another program, which its start time does not.
std::string_view kernelNameIn(std::string_view stat) {
  const std::size_t open = stat.find('(');
  const std::size_t close = stat.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
  return stat.substr(open + 1, close - open - 1);
}

// How many passes go by between two checks of a settled process that tells no executable:
// about a minute at the trigger monitor's pace.
constexpr std::uint32_t kPassesPerCheck = 12;

// The target of the process's exe link, read through the listing's handle on /proc; none when
// it cannot be read (a kernel thread, a process that is gone or not ours to read).
std::optional<std::string_view> readExecutable(int proc, std::int32_t pid,
                                               char (&buffer)[PATH_MAX]) {
  const std::string name = entryName(pid, "exe");
  const ssize_t length = ::readlinkat(proc, name.c_str(), buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) == sizeof buffer) return std::nullopt;
  return std::string_view(buffer, static_cast<std::size_t>(length));
}

// What tells one program from another in a process: its exe link's target, or its kernel name.
std::uint64_t fingerprint(std::string_view text) { return std::hash<std::string_view>{}(text); }

// The real user of a process, from the "Uid:" line of its status file.
std::optional<uid_t> realUserOf(int proc, std::int32_t pid) {
  const auto status = readProcessFile(proc, pid, "status", 4096);
  if (!status) return std::nullopt;
  const std::size_t line = status->find("\nUid:");
  if (line == std::string::npos) return std::nullopt;
  const std::vector<std::string_view> fields = splitFields(
      std::string_view(*status).substr(line + 5, status->find('\n', line + 1) - line - 5));
  if (fields.empty()) return std::nullopt;
  const auto user = parseUnsigned(fields.front());
  if (!user || *user > std::numeric_limits<uid_t>::max()) return std::nullopt;
  return static_cast<uid_t>(*user);
}

// Whether the process is the person's own: its /proc folder is theirs (the process runs as
// them), or, unless `byFolderOnly`, they are its real user (the kernel gives root the folder of
// a program of theirs that asked not to be inspected, or that they started setuid).
bool isOwnProcess(int proc, std::int32_t pid, uid_t user, bool byFolderOnly = false) {
  struct stat status {};
  if (::fstatat(proc, entryName(pid, {}).c_str(), &status, 0) != 0) return false;
  if (status.st_uid == user) return true;
  return !byFolderOnly && realUserOf(proc, pid) == user;
}

// A numeric entry of /proc with the inode number of its folder.
struct Listed {
  std::int32_t pid = 0;
  std::uint64_t inode = 0;
};

// The numeric names of an open /proc, in numeric order; empty when it cannot be listed.
std::vector<Listed> listedProcesses(int proc) {
  std::vector<Listed> listed;
  auto listing = openAt(proc, ".", O_RDONLY | O_DIRECTORY);
  if (!listing) return listed;
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(::fdopendir(listing->get()), ::closedir);
  if (!directory) return listed;
  listing->release();
  while (const dirent* entry = ::readdir(directory.get())) {
    std::int32_t pid = 0;
    const std::string_view name = entry->d_name;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error == std::errc() && end == name.data() + name.size() && pid > 0) {
      listed.push_back(Listed{pid, entry->d_ino});
    }
  }
  // The kernel lists processes in numeric order already: sorting them anyway cost more than
  // the rest of a pass over a table of unchanged processes.
  const auto byPid = [](const Listed& a, const Listed& b) { return a.pid < b.pid; };
  if (!std::is_sorted(listed.begin(), listed.end(), byPid)) {
    std::sort(listed.begin(), listed.end(), byPid);
  }
  return listed;
}

}  // namespace

LiveRunningApplications::LiveRunningApplications() : LiveRunningApplications(FileSystem::root()) {}

LiveRunningApplications::LiveRunningApplications(std::filesystem::path root)
    : root_(std::move(root)) {}

LiveRunningApplications::LiveRunningApplications(
    std::filesystem::path root, std::vector<std::filesystem::path> applicationFolders)
    : root_(std::move(root)), applicationFolders_(std::move(applicationFolders)) {}

std::vector<RunningApplication> LiveRunningApplications::runningApplications() {
  // Looked at once per listing, and only when some process needs a name.
  std::shared_ptr<const DesktopApplicationNames> names;
  std::vector<RunningApplication> applications;
  scan([&](std::int32_t pid, const std::optional<std::string>& identifier,
           const std::string& former) {
    applications.push_back(applicationFor(pid, identifier, names));
    applications.back().formerIdentifier = former;
  });
  return applications;
}

std::vector<std::string> LiveRunningApplications::runningIdentifiers() {
  std::vector<std::string> identifiers;
  scan([&](std::int32_t, const std::optional<std::string>& identifier, const std::string& former) {
    if (identifier) identifiers.push_back(*identifier);
    if (!former.empty()) identifiers.push_back(former);
  });
  return identifiers;
}

void LiveRunningApplications::scan(const Visit& visit) {
  const std::string procPath = (root_ / "proc").native();
  const auto proc = openAt(AT_FDCWD, procPath, O_RDONLY | O_DIRECTORY);
  if (!proc) return;
  const std::vector<Listed> listed = listedProcesses(proc->get());
  const LauncherEntries entries = launcherEntries();

  std::lock_guard lock(knownMutex_);
  ++passes_;
  std::swap(known_, previous_);
  known_.clear();
  auto before = previous_.begin();
  for (const auto [pid, inode] : listed) {
    while (before != previous_.end() && before->pid < pid) ++before;
    Known* prior = before != previous_.end() && before->pid == pid ? &*before : nullptr;
    // Spread over the passes, so that each pass checks a share of them.
    const bool due = (static_cast<std::uint32_t>(pid) + passes_) % kPassesPerCheck == 0;
    auto looked = lookAt(proc->get(), pid, inode, prior, due, entries);
    if (!looked) {
      // Without a readable stat there is no telling whether it is the same process.
      if (isOwnProcess(proc->get(), pid, user_)) {
        visit(pid, identifierOf(proc->get(), pid, entries), {});
      }
      continue;
    }
    known_.push_back(std::move(*looked));
    const Known& known = known_.back();
    if (!known.own) continue;
    visit(pid, known.identifier.empty() ? std::nullopt : std::optional(known.identifier),
          known.formerIdentifier);
  }
}

std::optional<std::string> LiveRunningApplications::identifierOf(int proc, std::int32_t pid,
                                                                 const LauncherEntries& entries) {
  char link[PATH_MAX];
  const auto target = readExecutable(proc, pid, link);
  const std::string comm = readProcessFile(proc, pid, "comm", kStatBytes).value_or("");
  return identifierIn(proc, pid, target, trimmedText(comm), entries);
}

std::optional<LiveRunningApplications::Known> LiveRunningApplications::lookAt(
    int proc, std::int32_t pid, std::uint64_t inode, Known* prior, bool due,
    const LauncherEntries& entries) const {
  // /proc gives the folder of a pid taken again a new inode number: the same number is the
  // same process, which only running another program changes.
  const bool sameFolder = prior != nullptr && inode != 0 && prior->inode == inode;
  // A kernel thread never runs another program. Most of a desktop's processes are kernel threads.
  if (sameFolder && prior->kernelThread) return std::move(*prior);
  if (sameFolder && !prior->own) {
    // Another user's process (most of a shared machine's) is not read at all, only checked
    // now and then for having become the person's (a login's process taking their identity).
    if (!due || !isOwnProcess(proc, pid, user_, true)) return std::move(*prior);
    prior = nullptr;
  } else if (!sameFolder && !isOwnProcess(proc, pid, user_)) {
    Known other;
    other.pid = pid;
    other.inode = inode;
    other.own = false;
    return other;
  }
  const bool wasSame = prior != nullptr && inode != 0 && prior->inode == inode;
  // A program runs another early (a launcher script's exec) if at all: a process found running
  // the same program on the pass after its first is checked only now and then.
  if (wasSame && prior->readable && prior->settled && !due) return std::move(*prior);
  if (!wasSame || prior->readable) {
    char link[PATH_MAX];
    if (const auto target = readExecutable(proc, pid, link)) {
      const std::uint64_t program = fingerprint(*target);
      if (wasSame && prior->program == program) {
        prior->settled = true;
        return std::move(*prior);
      }
      if (auto name = executableName(*target)) {
        Known known;
        known.pid = pid;
        known.inode = inode;
        known.readable = true;
        known.program = program;
        std::optional<std::string> identifier;
        if (isInterpreter(*name)) {
          // Its arguments tell what an interpreter runs; its kernel name would only confirm it.
          identifier = identifierIn(proc, pid, *target, {}, entries);
          // Caught between its exe link and its command line, which the kernel fills after:
          // judged by its name now and looked at afresh next time, not settled by it.
          if (!identifier && argumentsIn(proc, pid).value_or(std::vector<std::string>{}).empty())
            return std::nullopt;
          if (identifier) known.formerIdentifier = entries.desktopIdRunning(*identifier);
          if (known.formerIdentifier == identifier) known.formerIdentifier.clear();
        } else if (target->starts_with("/app/")) {
          // Where a Flatpak app's own programs are in its sandbox: only these are looked up.
          identifier = flatpakIdentifierIn(proc, pid, entries);
        }
        known.identifier = identifier ? std::move(*identifier) : std::move(*name);
        return known;
      }
    }
  }
  if (wasSame) {
    // A process of the person's whose executable cannot be read (it asked not to be
    // inspected): the same folder is the same process, and its kernel name, which running
    // another program changes, is read only now and then, not on every pass.
    if (prior->settled && !due) return std::move(*prior);
    const auto comm = readProcessFile(proc, pid, "comm", kStatBytes);
    if (comm && fingerprint(trimmedText(*comm)) == prior->program) {
      prior->settled = true;
      return std::move(*prior);
    }
  }
  const auto statText = readProcessFile(proc, pid, "stat", kStatBytes);
  const auto stat = statText ? parseProcessStat(*statText) : std::nullopt;
  if (!stat) return std::nullopt;
  const std::string_view kernelName = kernelNameIn(*statText);
  Known known;
  known.pid = pid;
  known.inode = inode;
  known.kernelThread = stat->isKernelThread();
  known.program = fingerprint(kernelName);
  if (!known.kernelThread) {
    known.identifier = identifierIn(proc, pid, std::nullopt, kernelName, entries).value_or("");
  }
  return known;
}

std::optional<std::string> LiveRunningApplications::identifierFor(std::int32_t pid) {
  const std::string procPath = (root_ / "proc").native();
  const auto proc = openAt(AT_FDCWD, procPath, O_RDONLY | O_DIRECTORY);
  if (!proc || !isOwnProcess(proc->get(), pid, user_)) return std::nullopt;
  const LauncherEntries entries = launcherEntries();
  struct stat status {};
  if (::fstatat(proc->get(), entryName(pid, {}).c_str(), &status, 0) != 0) {
    return identifierOf(proc->get(), pid, entries);
  }
  std::lock_guard lock(knownMutex_);
  const auto found =
      std::lower_bound(known_.begin(), known_.end(), pid,
                       [](const Known& known, std::int32_t p) { return known.pid < p; });
  const bool listed = found != known_.end() && found->pid == pid;
  auto looked = lookAt(proc->get(), pid, status.st_ino, listed ? &*found : nullptr, true, entries);
  if (!looked) return identifierOf(proc->get(), pid, entries);
  Known& known = listed ? (*found = std::move(*looked)) : *known_.insert(found, std::move(*looked));
  if (!known.own || known.identifier.empty()) return std::nullopt;
  return known.identifier;
}

RunningApplication LiveRunningApplications::applicationFor(
    std::int32_t pid, std::optional<std::string> identifier,
    std::shared_ptr<const DesktopApplicationNames>& names) {
  RunningApplication application;
  application.processIdentifier = pid;
  application.bundleIdentifier = std::move(identifier);
  if (application.bundleIdentifier) {
    if (!names) names = currentNames();
    const auto name = names->nameFor(*application.bundleIdentifier);
    // An interpreter named by itself runs no program of its own to pick: a helper.
    application.isRegular = name.has_value() && !isInterpreter(*application.bundleIdentifier);
    application.localizedName = name.value_or(*application.bundleIdentifier);
    application.iconName = names->iconFor(*application.bundleIdentifier);
  }
  return application;
}

LauncherEntries LiveRunningApplications::launcherEntries() {
  // One look at the entries for the pass, on its first question.
  auto names = std::make_shared<std::shared_ptr<const DesktopApplicationNames>>();
  const auto loaded = [this, names]() -> const DesktopApplicationNames& {
    if (!*names) *names = currentNames();
    return **names;
  };
  return {[loaded](std::string_view desktopId) { return loaded().startsInterpreter(desktopId); },
          [loaded] { return loaded().startsAnyInterpreter(); },
          [loaded](std::string_view appId) { return loaded().runsFlatpak(appId); },
          [loaded] { return loaded().runsAnyFlatpak(); },
          [loaded](std::string_view identifier) { return loaded().desktopIdRunning(identifier); }};
}

std::shared_ptr<const DesktopApplicationNames> LiveRunningApplications::currentNames() {
  std::vector<std::filesystem::path> now = folders();
  std::lock_guard lock(namesMutex_);
  if (!names_ || now != namesFolders_ || !names_->isCurrent()) {
    names_ = std::make_shared<const DesktopApplicationNames>(now);
    namesFolders_ = std::move(now);
  }
  return names_;
}

std::vector<std::filesystem::path> LiveRunningApplications::folders() const {
  if (applicationFolders_) return *applicationFolders_;
  return userApplicationFolders(root_);
}

std::optional<RunningApplication> LiveRunningApplications::frontmostApplication() {
  const std::optional<std::int32_t> pid = ActiveWindowOwner::current().processIdentifier();
  if (!pid || *pid <= 0) return std::nullopt;
  std::shared_ptr<const DesktopApplicationNames> names;
  RunningApplication application = applicationFor(*pid, identifierFor(*pid), names);
  // A window whose process is gone, or is not one of ours to see, names none.
  if (!application.bundleIdentifier) return std::nullopt;
  if (std::string former = names->desktopIdRunning(*application.bundleIdentifier);
      former != application.bundleIdentifier) {
    application.formerIdentifier = std::move(former);
  }
  return application;
}

namespace {
constinit CurrentInstance<RunningApplications> currentApplications{
    &processLifetimeInstance<RunningApplications, LiveRunningApplications>};
}  // namespace

std::vector<std::string> RunningApplications::runningIdentifiers() {
  std::vector<std::string> identifiers;
  for (auto& application : runningApplications()) {
    if (application.bundleIdentifier)
      identifiers.push_back(std::move(*application.bundleIdentifier));
    if (!application.formerIdentifier.empty()) {
      identifiers.push_back(std::move(application.formerIdentifier));
    }
  }
  return identifiers;
}

RunningApplications& RunningApplications::current() { return currentApplications.get(); }

RunningApplications* RunningApplications::setCurrent(RunningApplications* applications) {
  return currentApplications.install(applications);
}

}  // namespace vigilix::platform
