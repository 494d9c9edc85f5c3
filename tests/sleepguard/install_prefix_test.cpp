// `cmake --install` into the prefixes a package and a folder of its own use:
// every program an installed file starts is installed at the path it names,
// systemd accepts the installed units, software centres the AppStream
// metadata, and the manual pages format without a warning.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "dbus/test_child_process.h"
#include "testing/scoped_environment.h"
#include "testing/temporary_folder.h"

namespace vigilix::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kAnalyze = "/usr/bin/systemd-analyze";
constexpr const char* kAppStream = "/usr/bin/appstreamcli";
constexpr const char* kMan = "/usr/bin/man";

// The program each Exec= and ExecStart= line of a file starts.
std::vector<std::string> startedPrograms(const fs::path& file) {
  std::vector<std::string> programs;
  std::istringstream lines(readFile(file));
  for (std::string line; std::getline(lines, line);) {
    for (const std::string_view key : {"Exec=", "ExecStart="}) {
      if (line.starts_with(key))
        programs.push_back(line.substr(key.size(), line.find(' ') - key.size()));
    }
  }
  return programs;
}

bool isExecutableFile(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
}

TEST(InstallPrefixTest, InstalledFilesStartProgramsInstalledUnderThePrefix) {
  for (const char* tool : {kAnalyze, kAppStream, kMan}) {
    if (!fs::exists(tool)) GTEST_SKIP() << tool << " is missing: run scripts/bootstrap --test";
  }
  struct Row {
    const char* name;
    std::string prefix;
  };
  const Row rows[] = {{"a distribution package", "/usr"}, {"a folder of its own", "/opt/vigilix"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path root = makeTemporaryFolder("vigilix-prefix");
    {
      ScopedEnvironment destination("DESTDIR", root.string());
      TestChildProcess install(
          {VIGILIX_CMAKE_COMMAND, "--install", VIGILIX_BUILD_DIR, "--prefix", row.prefix},
          root / "install.log");
      ASSERT_EQ(install.wait(std::chrono::seconds(25)), 0) << readFile(root / "install.log");
    }
    std::vector<fs::path> units;
    std::size_t started = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string extension = entry.path().extension();
      if (extension != ".service" && extension != ".socket" && extension != ".desktop") continue;
      if (entry.path().parent_path().filename() == "system") units.push_back(entry.path());
      for (const std::string& program : startedPrograms(entry.path())) {
        SCOPED_TRACE(entry.path().string() + " starts " + program);
        ++started;
        EXPECT_TRUE(program.starts_with(row.prefix + "/"));
        EXPECT_TRUE(isExecutableFile(root / fs::path(program).relative_path()));
      }
    }
    // The installer's service and socket; the application's entry, its actions and its D-Bus
    // service.
    EXPECT_EQ(units.size(), 2u);
    EXPECT_EQ(started, 9u);

    // systemd reads the units under the root, with its own targets beside them.
    for (const char* folder : {"/usr/lib/systemd/system", "/lib/systemd/system"}) {
      if (!fs::is_directory(folder)) continue;
      fs::create_directories(root / "usr/lib/systemd/system");
      fs::copy(folder, root / "usr/lib/systemd/system",
               fs::copy_options::recursive | fs::copy_options::copy_symlinks |
                   fs::copy_options::skip_existing);
      break;
    }
    ScopedEnvironment unitPath("SYSTEMD_UNIT_PATH", row.prefix + "/lib/systemd/system:");
    std::vector<std::string> verify = {kAnalyze, "verify", "--root=" + root.string(), "--man=no",
                                       "--generators=no"};
    for (const fs::path& unit : units) verify.push_back(unit.string());
    TestChildProcess analyze(verify, root / "verify.log");
    EXPECT_EQ(analyze.wait(), 0) << readFile(root / "verify.log");
    EXPECT_EQ(readFile(root / "verify.log"), "");

    const fs::path share = root / fs::path(row.prefix).relative_path() / "share";
    TestChildProcess appStream({kAppStream, "validate", "--no-net",
                                (share / "metainfo/run.tarvo.vigilix.metainfo.xml").string()},
                               root / "appstream.log");
    EXPECT_EQ(appStream.wait(), 0) << readFile(root / "appstream.log");
    for (const char* page : {"vigilix.1", "vigilix-app.1", "vigilix-control.1"}) {
      SCOPED_TRACE(page);
      // Formatted as man shows it; troff's warnings go to standard error, the page to nowhere.
      const fs::path log = root / (std::string(page) + ".log");
      TestChildProcess man({"/bin/sh", "-c", "exec \"$0\" --warnings -l \"$1\" >/dev/null", kMan,
                            (share / "man/man1" / page).string()},
                           log);
      EXPECT_EQ(man.wait(), 0) << readFile(log);
      EXPECT_EQ(readFile(log), "");
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
}

// The install's unit renderer takes a folder, and an option is never one.
TEST(InstallPrefixTest, TheUnitRendererTakesNoOptionForAFolder) {
  struct Row {
    std::vector<std::string> arguments;
    int exitCode;
    std::size_t unitsWritten;
  };
  const Row rows[] = {{{"--help"}, 0, 0},         {{"-o"}, 64, 0},  {{""}, 64, 0}, {{}, 64, 0},
                      {{"units", "more"}, 64, 0}, {{"units"}, 0, 2}};
  const fs::path root = makeTemporaryFolder("vigilix-render");
  const fs::path before = fs::current_path();
  fs::current_path(root);
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.arguments));
    std::vector<std::string> argv = {VIGILIX_RENDER_UNITS};
    argv.insert(argv.end(), row.arguments.begin(), row.arguments.end());
    TestChildProcess render(argv, root / "render.log");
    EXPECT_EQ(render.wait(), row.exitCode) << readFile(root / "render.log");
    std::size_t written = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      written += entry.is_regular_file() && entry.path().filename() != "render.log";
    EXPECT_EQ(written, row.unitsWritten);
  }
  fs::current_path(before);
  std::error_code ignored;
  fs::remove_all(root, ignored);
}

}  // namespace
}  // namespace vigilix::testing
