#include "agenthooks/hook_installer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "agenthooks/hooks_file_format.h"
#include "platform/fs/file_system.h"
#include "platform/fs/fs_faults.h"
#include "testing/pinned_locale.h"
#include "testing/scoped_environment.h"
#include "testing/temporary_folder.h"
#include "testing/temporary_root.h"
#include "testing/test_platform.h"

namespace vigilix {
namespace {

namespace fs = std::filesystem;
using platform::FileSystem;
using platform::FsCall;
using platform::FsFault;
using platform::FsFaults;
using Case = VGXHookInstallState::Case;

constexpr const char* kCli = "/usr/lib/vigilix/vigilix";

class VGXHookInstallerTest : public ::testing::Test {
 protected:
  static void write(const fs::path& path, std::string_view text, mode_t mode = 0644) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ::chmod(path.c_str(), mode);
  }
  static std::string read(const fs::path& path) { return FileSystem::readFile(path).value_or("-"); }
  static mode_t modeOf(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
  }
  // Side files beside the hooks file, by suffix.
  static std::vector<std::string> sideFiles(const fs::path& file) {
    const std::string prefix = file.filename().string() + ".";
    std::vector<std::string> names;
    for (const auto& name :
         FileSystem::list(file.parent_path()).value_or(std::vector<std::string>())) {
      if (name.starts_with(prefix)) names.push_back(name.substr(prefix.size() - 1));
    }
    return names;
  }
  static std::string sorted(std::string_view json) {
    // As written: ending with a line end.
    return renderJSON(*readHooksDocument(json)).value_or("unwritable") + "\n";
  }

  // The lock files of the user's runtime folder.
  std::vector<std::string> runtimeLocks() const {
    return FileSystem::list(runtime / "vigilix").value_or(std::vector<std::string>());
  }

  testing::TestPlatform platform;  // 2026-01-05 09:00:00 UTC
  testing::PinnedLocale locale{"en_US", "UTC"};
  testing::TemporaryRoot root;
  const fs::path runtime = [this] {
    fs::create_directories(root.home() / "run");
    fs::permissions(root.home() / "run", fs::perms::owner_all);
    return root.home() / "run";
  }();
  testing::ScopedEnvironment runtimeVariable{"XDG_RUNTIME_DIR", runtime.string()};
};

TEST_F(VGXHookInstallerTest, StatesOnRealFilesForEveryTool) {
  for (const VGXAgentTool tool : kAllAgentTools) {
    SCOPED_TRACE(std::string(rawValue(tool)));
    const fs::path file = hooksFileURL(tool, root.home());
    const VGXHookInstaller installer(tool, file, kCli);
    EXPECT_EQ(installer.status(), VGXHookInstallState::of(Case::notFound));
    fs::create_directories(toolFolderURL(tool, file));
    EXPECT_EQ(installer.status(), VGXHookInstallState::of(Case::notInstalled));

    const std::string event(hookEvents(tool)[0].name);
    const std::string foreign =
        tool == VGXAgentTool::cursor
            ? R"({"version":1,"hooks":{")" + event + R"(":[{"command":"echo hi","x":[]}]}})"
            : R"({"theme":{"dark":true},"hooks":{")" + event +
                  R"(":[{"matcher":"*","hooks":[{"type":"command","command":"echo hi"}]}],"Custom":[{}]}})";
    write(file, foreign);
    ASSERT_TRUE(installer.install());
    EXPECT_EQ(installer.status(), VGXHookInstallState::of(Case::installed));
    const VGXHookInstaller moved(tool, file, "/opt/vigilix");
    EXPECT_EQ(moved.status(), VGXHookInstallState::of(Case::needsUpdate));
    ASSERT_TRUE(moved.install());
    EXPECT_EQ(moved.status(), VGXHookInstallState::of(Case::installed));
    EXPECT_EQ(installer.status(), VGXHookInstallState::of(Case::needsUpdate));

    ASSERT_TRUE(moved.remove());
    EXPECT_EQ(read(file), sorted(foreign));
    EXPECT_EQ(moved.status(), VGXHookInstallState::of(Case::notInstalled));
    EXPECT_EQ(sideFiles(file), (std::vector<std::string>{".vigilix-backup-20260105-090000",
                                                         ".vigilix-backup-20260105-090000-2",
                                                         ".vigilix-backup-20260105-090000-3"}));
    write(file, "[1]");
    EXPECT_EQ(installer.status(),
              VGXHookInstallState::error("The hooks file is not a JSON object."));
  }
}

// A Grok file as the table before StopFailure wrote it is ours to update; one that lacks an
// event the table always had is a partial set, offered for installing again.
TEST_F(VGXHookInstallerTest, AnOlderInstallIsOursToUpdate) {
  auto group = [](std::string event, std::string verb) {
    return '"' + event + R"(":[{"hooks":[{"command":"'/usr/lib/vigilix/vigilix' agent )" + verb +
           R"( --tool grok --vigilix-hook=v1","type":"command"}]}])";
  };
  const std::string ends = group("SessionEnd", "end") + "," + group("Stop", "stop") + "," +
                           group("StopCancelled", "stop");
  const std::string older =
      R"({"hooks":{)" + ends + "," + group("UserPromptSubmit", "start") + "}}";
  const std::string partial = R"({"hooks":{)" + ends + "}}";
  const fs::path file = hooksFileURL(VGXAgentTool::grok, root.home());
  const VGXHookInstaller installer(VGXAgentTool::grok, file, kCli);
  for (const auto& [text, state] :
       {std::pair{older, Case::needsUpdate}, {partial, Case::notInstalled}}) {
    write(file, text);
    EXPECT_EQ(installer.status(), VGXHookInstallState::of(state));
    ASSERT_TRUE(installer.install());
    EXPECT_EQ(installer.status(), VGXHookInstallState::of(Case::installed));
  }
}

TEST_F(VGXHookInstallerTest, FailuresWriteNothing) {
  const fs::path file = hooksFileURL(VGXAgentTool::claude, root.home());
  const std::string before = R"({"hooks":{"Stop":[{"hooks":[{"command":"u"}]}]}})";
  struct Row {
    const char* name;
    std::function<void()> arrange;
    std::string error;  // empty: succeeds
    std::string content = R"({"hooks":{"Stop":[{"hooks":[{"command":"u"}]}]}})";
    bool writerBetweenReads = false;
  };
  const Row rows[] = {
      {"an unreadable file is not empty",
       [] { FsFaults::inject(FsFault::failing(FsCall::openAt, EACCES).on("settings.json")); },
       "cannot read " + file.string() + ": Permission denied"},
      {"the lock folder cannot be opened", [&] { write(runtime / "vigilix", "not a folder"); },
       "Couldn't lock the hooks file."},
      {"a link planted as the lock folder is not followed",
       [&] { fs::create_symlink(root.home() / "victim", runtime / "vigilix"); },
       "Couldn't lock the hooks file."},
      {"a link planted as the temporary file is removed, not followed",
       [&] { fs::create_symlink(root.home() / "victim", file.string() + ".vigilix-tmp"); }, ""},
      {"temporaries of a killed transaction are removed",
       [&] {
         write(file.string() + ".vigilix-tmp", "{\"half\":");
         write(file.parent_path() / ".settings.json.vigilix-backup-20260101-000000.tmp-a1B2c3",
               "x");
       },
       ""},
      {"a folder others can write to", [&] { fs::permissions(file.parent_path(), fs::perms::all); },
       "Other users can change the folder \u201c" + file.parent_path().string() +
           "\u201d, so Vigilix won't edit the hooks file there."},
      {"a sticky shared folder where the file is the user's own",
       [&] { fs::permissions(file.parent_path(), fs::perms::all | fs::perms::sticky_bit); }, ""},
      {"the folder cannot be made",
       [&] {
         fs::remove_all(file.parent_path());
         FileSystem::injectFailure(FileSystem::Operation::CreateFolders, file.parent_path(),
                                   EACCES);
       },
       "cannot create " + file.parent_path().string() + ": Permission denied", "-"},
      {"the lock is refused", [] { FsFaults::inject(FsFault::failing(FsCall::lock, ENOLCK)); },
       "Couldn't lock the hooks file."},
      {"an interrupted lock is taken again",
       [] { FsFaults::inject(FsFault::failing(FsCall::lock, EINTR)); }, ""},
      {"the rename fails",
       [] {
         FsFaults::inject(FsFault::failing(FsCall::rename, EIO).on("settings.json.vigilix-tmp"));
       },
       "Couldn't write the hooks file."},
      {"hooks of an unknown shape", [&] { write(file, R"({"hooks":{"Stop":{}}})"); },
       "The hooks file holds \u201chooks.Stop\u201d in a form Vigilix doesn't recognize.",
       R"({"hooks":{"Stop":{}}})"},
      {"another writer between the reads wins", [] {},
       "The file changed while installing \u2014 Try Again", R"({"theirs":1})", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(file.parent_path());
    fs::remove_all(runtime / "vigilix");
    write(file, before);
    row.arrange();
    const VGXHookInstaller installer(VGXAgentTool::claude, file, kCli);
    const auto result = !row.writerBetweenReads
                            ? installer.install()
                            : installer.transaction([&](platform::json::Value& document) {
                                write(file, row.content);
                                return installer.installInto(document);
                              });
    FileSystem::clearInjectedFailures();
    FsFaults::clear();
    EXPECT_EQ(result ? "" : result.error().errorDescription, row.error);
    for (const auto& name :
         FileSystem::list(file.parent_path()).value_or(std::vector<std::string>{})) {
      EXPECT_EQ(name.find("tmp"), std::string::npos) << name;
    }
    EXPECT_FALSE(fs::exists(root.home() / "victim"));
    if (row.error.empty()) continue;
    EXPECT_EQ(read(file), row.content);
  }
}

// The status is read on the application's main thread: what sits at the hooks path is never
// waited on, followed into a device or read past the size the install accepts, and it is said
// why the file is refused; the install refuses it the same way and changes nothing.
TEST_F(VGXHookInstallerTest, WhatIsNoHooksFileIsRefusedWithoutWaiting) {
  const fs::path file = hooksFileURL(VGXAgentTool::claude, root.home());
  const std::string notAFile =
      "\u201c" + file.string() + "\u201d is not a plain file, so Vigilix doesn't read it.";
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::string refusal;
  } rows[] = {
      {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }, notAFile},
      {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", file); },
       "\u201c/dev/zero\u201d is not a plain file, so Vigilix doesn't read it."},
      {"a folder", [&] { fs::create_directory(file); }, notAFile},
      {"over 16 MB",
       [&] {
         write(file, "{}");
         fs::resize_file(file, 16 * 1024 * 1024 + 1);
       },
       "\u201c" + file.string() +
           "\u201d is over 16 MB, too large for a hooks file; Vigilix doesn't read it."},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    row.arrange();
    const VGXHookInstaller installer(VGXAgentTool::claude, file, kCli);
    EXPECT_EQ(installer.status(), VGXHookInstallState::error(row.refusal));
    const auto installed = installer.install();
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().errorDescription, row.refusal);
    EXPECT_EQ(sideFiles(file), std::vector<std::string>{});
  }
}

TEST_F(VGXHookInstallerTest, TheReplacedFileKeepsItsModeAndLink) {
  struct Row {
    const char* name;
    mode_t mode;
    bool linked;
  };
  const Row rows[] = {{"private file", 0600, false}, {"linked group-readable file", 0640, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path file = hooksFileURL(VGXAgentTool::gemini, root.home());
    const fs::path target = row.linked ? root.home() / "dotfiles/gemini.json" : file;
    fs::remove_all(file.parent_path());
    fs::remove_all(target.parent_path());
    write(target, R"({"a":1})", row.mode);
    fs::create_directories(file.parent_path());
    if (row.linked) fs::create_symlink("../dotfiles/gemini.json", file);
    ASSERT_TRUE(VGXHookInstaller(VGXAgentTool::gemini, file, kCli).install());
    EXPECT_EQ(fs::is_symlink(file), row.linked);
    EXPECT_EQ(modeOf(target), row.mode);
    EXPECT_EQ(VGXHookInstaller(VGXAgentTool::gemini, file, kCli).status(),
              VGXHookInstallState::of(Case::installed));
    EXPECT_EQ(modeOf(file.string() + ".vigilix-backup-20260105-090000"), row.mode);
    EXPECT_FALSE(fs::exists(target.string() + ".vigilix-tmp"));
  }
}

// An agent tool saves its file without our lock, at any moment of a transaction: whatever the
// moment, its save is in the file afterwards, and an install that overtook it says so.
TEST_F(VGXHookInstallerTest, AConcurrentSaveIsNeverLostWithoutAnError) {
  const fs::path file = hooksFileURL(VGXAgentTool::claude, root.home());
  const VGXHookInstaller installer(VGXAgentTool::claude, file, kCli);
  // When the tool saves: at once, once our new file is written, once the backup is kept (just
  // before the swap), or after the install.
  const std::vector<std::function<bool()>> moments = {
      [] { return true; },
      [&] { return fs::exists(file.string() + ".vigilix-tmp"); },
      [&] {
        return std::ranges::any_of(sideFiles(file),
                                   [](const std::string& side) { return side.contains("backup"); });
      },
      [] { return false; },
  };
  int overtaken = 0;
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    fs::remove_all(file.parent_path());
    write(file, R"({"round":"before"})");
    const std::string saved = R"({"round":)" + std::to_string(round) + "}";
    std::atomic<bool> installed = false;
    std::thread tool([&] {
      const auto& moment = moments[static_cast<std::size_t>(round) % moments.size()];
      while (!installed && !moment()) std::this_thread::yield();
      EXPECT_TRUE(FileSystem::writeFileAtomically(file, saved).has_value());
    });
    const auto result = installer.install();
    installed = true;
    tool.join();
    const std::string now = read(file);
    // The save is there: alone when it came last or the install that overtook it failed,
    // beneath our entries when the install read it first.
    EXPECT_TRUE(now == saved || (result && now.contains("agent start") &&
                                 now.contains(R"("round": )" + std::to_string(round))))
        << now;
    if (!result) {
      EXPECT_EQ(result.error(), VGXHookInstallError::fileChanged());
      ++overtaken;
    }
  }
  EXPECT_GT(overtaken, 0);
  EXPECT_LT(overtaken, 100);
}

// A tool that saves its settings in place, truncating and then writing as Node's writeFileSync
// does, loses no save to installs and removals racing it: the tool never finds its settings gone
// (the file holding none of its keys) before it saves again, and each operation either works or
// says the file changed or stayed empty.
TEST_F(VGXHookInstallerTest, AToolSavingInPlaceLosesNothingToInstallsAndRemovals) {
  // In memory, where a flush costs nothing: the tool's saves and ours then interleave finely.
  const fs::path home = [] {
    testing::ScopedEnvironment inMemory("TMPDIR", "/dev/shm");
    return testing::makeTemporaryFolder("vigilix-hooks-race");
  }();
  const fs::path file = hooksFileURL(VGXAgentTool::claude, home);
  constexpr std::string_view kSaved = R"({"theme":"dark","model":"opus"})";
  write(file, kSaved);
  const VGXHookInstaller installer(VGXAgentTool::claude, file, kCli);
  struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<int> saves{0};
    std::atomic<int> lost{0};
  };
  void* mapped =
      ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* shared = new (mapped) Shared;
  const std::string path = file.string();
  const pid_t tool = ::fork();
  ASSERT_GE(tool, 0);
  if (tool == 0) {
    // How long a save leaves the file empty, in turn: a quick save, and slow ones.
    constexpr useconds_t kGaps[] = {50, 1000, 3000};
    for (unsigned save = 0; !shared->stop; ++save) {
      char seen[4096];
      const int reader = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      const ssize_t size = reader < 0 ? -1 : ::read(reader, seen, sizeof seen);
      if (reader >= 0) ::close(reader);
      if (size > 0 && ::memmem(seen, static_cast<std::size_t>(size), "theme", 5) == nullptr) {
        ++shared->lost;
      }
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) continue;
      ::usleep(kGaps[save % 3]);
      if (::write(fd, kSaved.data(), kSaved.size()) == static_cast<ssize_t>(kSaved.size())) {
        ++shared->saves;
      }
      ::close(fd);
      ::usleep(1000);
    }
    ::_exit(0);
  }
  int worked = 0;
  for (int operation = 0; operation < 800; ++operation) {
    const auto result = operation % 2 == 0 ? installer.install() : installer.remove();
    if (result) {
      ++worked;
    } else if (result.error() != VGXHookInstallError::fileChanged()) {
      EXPECT_EQ(result.error(), VGXHookInstallError::emptyFile(path)) << operation;
    }
  }
  shared->stop = true;
  int status = 0;
  ASSERT_EQ(::waitpid(tool, &status, 0), tool);
  EXPECT_EQ(shared->lost, 0) << "of " << shared->saves << " saves";
  EXPECT_GT(worked, 100);
  EXPECT_TRUE(read(file).contains("theme")) << read(file);
  ::munmap(mapped, sizeof(Shared));
  fs::remove_all(home);
}

// Run as root for a user (a system-wide setup script), the files stay the user's.
TEST_F(VGXHookInstallerTest, RunAsRootTheFilesStayTheUsers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own files as another user";
  struct Row {
    const char* name;
    bool existing;  // the file exists, owned 1234:1235; else its folder is owned 1236:1237
    uid_t owner;
    gid_t group;
  };
  const Row rows[] = {{"an existing file keeps its owner", true, 1234, 1235},
                      {"a new file takes its folder's owner", false, 1236, 1237}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path file = hooksFileURL(VGXAgentTool::codex, root.home());
    fs::remove_all(file.parent_path());
    fs::create_directories(file.parent_path());
    ASSERT_EQ(::chown(file.parent_path().c_str(), 1236, 1237), 0);
    if (row.existing) {
      write(file, "{}");
      ASSERT_EQ(::chown(file.c_str(), 1234, 1235), 0);
    }
    ASSERT_TRUE(VGXHookInstaller(VGXAgentTool::codex, file, kCli).install());
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, row.owner);
    EXPECT_EQ(info.st_gid, row.group);
    ASSERT_EQ(::stat((file.string() + ".vigilix-lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1236u);
  }
}

TEST_F(VGXHookInstallerTest, MissingAndEmptyFiles) {
  const fs::path file = hooksFileURL(VGXAgentTool::cursor, root.home());
  const VGXHookInstaller installer(VGXAgentTool::cursor, file, kCli);
  ASSERT_TRUE(installer.remove());
  EXPECT_FALSE(fs::exists(file.parent_path()));

  // An empty file is what a tool saving in place leaves for a moment: it is never replaced.
  write(file, "");
  EXPECT_EQ(installer.status().kind, Case::error);
  for (const auto& result : {installer.install(), installer.remove()}) {
    EXPECT_EQ(result, std::unexpected(VGXHookInstallError::emptyFile(file.string())));
  }
  EXPECT_EQ(read(file), "");
  fs::remove(file);
  ASSERT_TRUE(installer.install());
  EXPECT_EQ(installer.status(), VGXHookInstallState::of(Case::installed));
  EXPECT_EQ(readHooksDocument(read(file))->at("version"), 1);
  // The lock is kept where nobody looks, the same one for every install of the file.
  EXPECT_EQ(sideFiles(file), std::vector<std::string>{});
  ASSERT_TRUE(installer.install());
  EXPECT_EQ(runtimeLocks().size(), 1u);
}

// A version that predates an event gets no key for it, so that the tool's own check of the
// file (which in these versions refuses the whole file over an unknown key) passes; a file an
// earlier install wrote for a newer version needs updating, and the update takes the key out.
TEST_F(VGXHookInstallerTest, EachVersionGetsTheEventsItReads) {
  using Events = std::set<std::string>;
  struct Row {
    const char* name;
    VGXAgentTool tool;
    std::optional<std::string> version;
    Events reads;  // what the tool's own check of the file accepts
    Events written;
  };
  const Events claude2177{"PreToolUse",   "PostToolUse", "Notification", "UserPromptSubmit", "Stop",
                          "SubagentStop", "PreCompact",  "SessionStart", "SessionEnd"};
  const Row rows[] = {
      {"Claude Code before StopFailure", VGXAgentTool::claude, "2.1.77 (Claude Code)", claude2177,
       Events{"UserPromptSubmit", "Stop", "SessionEnd"}},
      {"Claude Code of unknown version leaves the optional event out", VGXAgentTool::claude,
       std::nullopt, claude2177, Events{"UserPromptSubmit", "Stop", "SessionEnd"}},
      {"Claude Code with StopFailure", VGXAgentTool::claude, "2.1.78 (Claude Code)",
       Events{"UserPromptSubmit", "Stop", "StopFailure", "SessionEnd"},
       Events{"UserPromptSubmit", "Stop", "StopFailure", "SessionEnd"}},
      {"Codex before SessionEnd and Interrupt", VGXAgentTool::codex, "codex-cli 0.144.0",
       Events{"UserPromptSubmit", "Stop"}, Events{"UserPromptSubmit", "Stop"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path file = hooksFileURL(row.tool, root.home());
    VGXHookInstaller newest(row.tool, file, kCli);
    newest.setToolVersion("9.0.0");
    write(file, R"({"env":{"A":"1"},"hooks":{"PreCompact":[{"hooks":[]}]}})");
    ASSERT_TRUE(newest.install());

    VGXHookInstaller installed(row.tool, file, kCli);
    installed.setToolVersion(row.version);
    const bool dropsSome = row.written.size() < hookEvents(row.tool).size();
    EXPECT_EQ(installed.status(),
              VGXHookInstallState::of(dropsSome ? Case::needsUpdate : Case::installed));
    ASSERT_TRUE(installed.install());
    EXPECT_EQ(installed.status(), VGXHookInstallState::of(Case::installed));
    const auto document = *readHooksDocument(read(file));
    std::set<std::string> ours;
    for (const auto& [event, list] : document.at("hooks").items()) {
      if (event == "PreCompact") continue;
      ours.insert(event);
      EXPECT_TRUE(row.reads.contains(event)) << event;
    }
    EXPECT_EQ(ours, row.written);
    EXPECT_EQ(document.at("env"), (platform::json::Value{{"A", "1"}}));
    std::set<std::string> leftOut;
    for (const VGXHookEvent& event : installed.leftOutEvents())
      leftOut.insert(std::string(event.name));
    EXPECT_EQ(leftOut.size() + row.written.size(), hookEvents(row.tool).size());
    fs::remove(file);
  }
}

}  // namespace
}  // namespace vigilix
