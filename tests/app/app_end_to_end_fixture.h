// The built program's surroundings: a temporary home, a private session bus and a private
// system bus with a mock logind. Programs started here inherit all of it.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "dbus/dbus_mock.h"
#include "dbus/private_bus.h"
#include "dbus/test_child_process.h"
#include "platform/defaults/live_user_defaults.h"
#include "platform/defaults/user_defaults.h"
#include "testing/scoped_environment.h"
#include "testing/temporary_folder.h"

namespace vigilix::testing {

class AppEndToEndFixture : public ::testing::Test {
 protected:
  // Activation starts the built program when its name is called while it
  // is not running, as the installed service file makes the desktop's bus do;
  // `activatable` empty: a bus that provides no service file for it.
  explicit AppEndToEndFixture(const std::vector<PrivateBus::Activatable>& activatable =
                                  {{"run.tarvo.vigilix", VIGILIX_APP_PROGRAM}})
      : home_(makeTemporaryFolder("vigilix-e2e-home")),
        homeVariable_("HOME", home_.string()),
        configVariable_("XDG_CONFIG_HOME", (home_ / ".config").string()),
        stateVariable_("XDG_STATE_HOME", (home_ / ".local/state").string()),
        dataVariable_("XDG_DATA_HOME", (home_ / ".local/share").string()),
        sessionBus_(activatable),
        logind_(systemBus_, logindInhibitTemplate(), "org.freedesktop.login1") {}

  ~AppEndToEndFixture() override { app_.reset(); }

  // Starts the application (the built one unless another is named) and
  // waits until it owns its name on the session bus and has finished launching.
  void startApplication(const std::string& program = VIGILIX_APP_PROGRAM) {
    const std::size_t earlierLog = readFile(home_ / "app.log").size();
    app_.emplace(std::vector<std::string>{program}, home_ / "app.log");
    // Generous: a sanitised build on a busy machine starts slowly.
    ASSERT_TRUE(waitUntil([&] { return sessionBus_.hasOwner("run.tarvo.vigilix"); },
                          std::chrono::seconds(30)))
        << readFile(home_ / "app.log");
    // Requests sent meanwhile wait for the end of launching; tests start from a launched one.
    ASSERT_TRUE(waitUntil(
        [&] {
          return readFile(home_ / "app.log").find("Vigilix is running.", earlierLog) !=
                 std::string::npos;
        },
        std::chrono::seconds(30)))
        << readFile(home_ / "app.log");
  }

  // Starts the application with its wall clock stepped, the machine's left alone, by each line
  // written to the FIFO it returns ("+3600", "-7200").
  std::filesystem::path startApplicationWithSteppedClock() {
    const auto fifo = home_ / "clock-steps";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const char* asan = std::getenv("ASAN_OPTIONS");
    // The sanitiser's runtime would insist on being loaded first.
    ScopedEnvironment stepped("ASAN_OPTIONS",
                              std::string(asan ? asan : "") + ":verify_asan_link_order=0");
    stepped.set("LD_PRELOAD", VIGILIX_STEPPED_CLOCK);
    stepped.set("STEPPED_CLOCK_FIFO", fifo.string());
    startApplication();
    return fifo;
  }

  // The session the application saved in the person's settings, as stored.
  std::optional<std::string> savedState() const {
    platform::LiveUserDefaults defaults(platform::kStandardDomain, false);
    const auto data = defaults.dataValue("run.tarvo.vigilix.AwakeState");
    if (!data) return std::nullopt;
    return std::string(data->begin(), data->end());
  }

  // The person's own stored settings: `entries` are the keys and values of the list's dict.
  void writeUserSettings(const std::string& entries) {
    std::filesystem::create_directories(home_ / ".config/vigilix");
    std::ofstream(home_ / ".config/vigilix/run.tarvo.vigilix.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n"
        << entries << "</dict></plist>\n";
  }

  // Writes one step to the clock's FIFO and waits until the application logs `said` after it;
  // the log is kept across restarts, so an earlier run's line does not count.
  void stepClock(std::ofstream& steps, const std::string& step, const std::string& said) {
    const std::size_t earlier = readFile(home_ / "app.log").size();
    steps << step << std::endl;
    ASSERT_TRUE(steps.good()) << "the clock's FIFO is not open";
    ASSERT_TRUE(waitUntil([&] {
      return readFile(home_ / "app.log").find(said, earlier) != std::string::npos;
    })) << readFile(home_ / "app.log");
  }

  // What `vigilix status` prints.
  std::string cliStatus() const {
    TestChildProcess run({VIGILIX_CLI_PROGRAM, "status"}, home_ / "status.log");
    run.wait();
    return readFile(home_ / "status.log");
  }

  // The mock logind's inhibitors as busctl prints them.
  std::string listedInhibitors() const {
    TestChildProcess list(
        {"/usr/bin/busctl", "--system", "call", "org.freedesktop.login1", "/org/freedesktop/login1",
         "org.freedesktop.login1.Manager", "ListInhibitors"},
        home_ / "busctl.log");
    list.wait();
    std::string listed = readFile(home_ / "busctl.log");
    std::filesystem::remove(home_ / "busctl.log");
    return listed;
  }

  std::filesystem::path home_;
  // Removed last: a copy the bus started saves its state as the bus ends.
  struct RemovedAtEnd {
    const std::filesystem::path& folder;
    ~RemovedAtEnd() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  } homeRemover_{home_};
  ScopedEnvironment homeVariable_;
  ScopedEnvironment configVariable_;
  ScopedEnvironment stateVariable_;
  ScopedEnvironment dataVariable_;
  PrivateSystemBus systemBus_;
  PrivateSessionBus sessionBus_;
  DbusMock logind_;
  std::optional<TestChildProcess> app_;
};

}  // namespace vigilix::testing
