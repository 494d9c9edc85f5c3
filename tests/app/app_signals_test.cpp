// How the built application ends: on the signals a session, a terminal or a crash send it,
// whatever it is doing at that moment, leaving nothing it started behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/app_end_to_end_fixture.h"
#include "dbus/mock_logind_test_fixture.h"
#include "platform/defaults/live_user_defaults.h"
#include "platform/defaults/user_defaults.h"
#include "platform/fs/unique_fd.h"

namespace vigilix::testing {
namespace {

using namespace std::chrono_literals;

class AppSignalsTest : public AppEndToEndFixture {
 protected:
  // What `vigilix-control` says of the shared control state.
  std::string controlState() const {
    TestChildProcess control({VIGILIX_CONTROL_PROGRAM}, home_ / "control.log");
    control.wait();
    std::string said = readFile(home_ / "control.log");
    std::filesystem::remove(home_ / "control.log");
    return said;
  }

  // Asks the running application for a session of 7 minutes, as a launcher does.
  void activate() const {
    TestChildProcess open(
        {"/usr/bin/gdbus", "call", "--session", "--dest", "run.tarvo.vigilix", "--object-path",
         "/run/tarvo/vigilix", "--method", "org.freedesktop.Application.Open",
         "@as ['vigilix:///activate?minutes=7']", "@a{sv} {}"},
        home_ / "open.log");
    EXPECT_EQ(open.wait(), 0) << readFile(home_ / "open.log");
  }

  // Whether `pid` is still a running process of `command` (not a zombie, not a reused pid).
  static bool runs(pid_t pid, const std::string& command) {
    const std::string folder = "/proc/" + std::to_string(pid);
    const std::string stat = readFile(folder + "/stat");
    const auto close = stat.rfind(')');
    return readFile(folder + "/cmdline").starts_with(command) && close != std::string::npos &&
           stat.substr(close + 2, 1) != "Z";
  }
};

TEST_F(AppSignalsTest, TheEndingSignalsQuitAsQuitDoesWhateverTheLoopWaitsFor) {
  const auto arm = home_ / "slow-sync-arm";
  const auto held = home_ / "slow-sync-held";
  ScopedEnvironment slowDisk("LD_PRELOAD", VIGILIX_SLOW_SYNC);
  slowDisk.set("SLOW_SYNC_ARM", arm.string());
  slowDisk.set("SLOW_SYNC_MARK", held.string());
  slowDisk.set("SLOW_SYNC_SECONDS", "6");
  slowDisk.set("SLOW_SYNC_NAME", "/.config/vigilix/");
  const char* asan = std::getenv("ASAN_OPTIONS");
  slowDisk.set("ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0");
  const auto sessionSaved = [&] { return savedState().value_or("").contains(R"("total":420)"); };
  struct Row {
    const char* name;
    std::vector<int> signals;
    bool slowSave;  // the session's save waits 6 s on the disk when the signals come
  };
  const Row rows[] = {
      {"SIGTERM then SIGHUP, as a session scope's stop and a closed terminal send",
       {SIGTERM, SIGHUP},
       false},
      {"SIGTERM during a save held 6 s by the disk", {SIGTERM}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove_all(home_ / ".config");
    startApplication();
    if (row.slowSave) std::ofstream(arm).flush();
    activate();
    ASSERT_TRUE(waitUntil([&] {
      return row.slowSave ? std::filesystem::exists(held) : sessionSaved();
    })) << readFile(home_ / "app.log");
    for (const int signal : row.signals) ::kill(app_->pid(), signal);
    EXPECT_EQ(app_->wait(), 0) << readFile(home_ / "app.log");
    // The session is kept for the next start; the shells see the computer is no longer kept awake.
    EXPECT_TRUE(sessionSaved()) << savedState().value_or("(none)");
    EXPECT_EQ(controlState(), "Off\n");
    EXPECT_TRUE(locksOf(app_->pid()).empty());
    app_.reset();
  }
}

TEST_F(AppSignalsTest, ASignalEndsAStartWhoseSessionBusIsSilentOrGoneWithinFiveSeconds) {
  for (const bool gone : {false, true}) {
    SCOPED_TRACE(gone ? "the bus went away" : "the bus says nothing");
    // A session bus that takes the connection and never answers it.
    const auto socketPath = home_ / "silent-bus";
    std::filesystem::remove(socketPath);
    platform::UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener.get(), 4), 0);
    const ScopedEnvironment silentBus("DBUS_SESSION_BUS_ADDRESS",
                                      "unix:path=" + socketPath.string());
    TestChildProcess app({VIGILIX_APP_PROGRAM}, home_ / "app.log");
    platform::UniqueFd connection;
    ASSERT_TRUE(waitUntil([&] {
      connection.reset(::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
      return connection.get() >= 0;
    })) << readFile(home_ / "app.log");
    if (gone) {
      connection.reset();
      listener.reset();
    }
    ::kill(app.pid(), SIGTERM);
    const auto signalled = std::chrono::steady_clock::now();
    EXPECT_EQ(app.wait(), 0) << readFile(home_ / "app.log");
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s) << readFile(home_ / "app.log");
  }
}

TEST_F(AppSignalsTest, NoVersionAskOutlivesTheApplication) {
  const auto pidFile = home_ / "asked.pid";
  struct Row {
    const char* name;
    std::string program;  // the agent tool's, which never answers --version
    int ending;           // what ends the application
  };
  const Row rows[] = {
      {"a program that starts a session of its own, at quit",
       "#!/bin/sh\nsetsid /bin/sh -c 'echo $$ > \"$1\"; exec sleep 600' sh " + pidFile.string() +
           "\nexit 0\n",
       SIGTERM},
      {"a program that waits, at a crash",
       "#!/bin/sh\necho $$ > " + pidFile.string() + "\nexec sleep 600\n", SIGKILL},
  };
  const auto program = home_ / ".local/bin/claude";
  std::filesystem::create_directories(program.parent_path());
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(pidFile);
    std::filesystem::remove(program);
    std::ofstream(program) << row.program;
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    startApplication();
    pid_t asked = 0;
    ASSERT_TRUE(waitUntil([&] {
      asked = std::atoi(readFile(pidFile).c_str());
      return asked > 0 && runs(asked, "sleep");
    })) << readFile(home_ / "app.log");
    ::kill(app_->pid(), row.ending);
    app_->wait();
    EXPECT_TRUE(waitUntil([&] { return !runs(asked, "sleep"); }, 10s));
    ::kill(asked, SIGKILL);
    app_.reset();
  }
}

}  // namespace
}  // namespace vigilix::testing
