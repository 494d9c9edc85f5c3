// Rules on applications as people saved them, against the processes of a temporary /proc and
// the desktop entries beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/locale/calendar.h"
#include "platform/system/running_applications.h"
#include "testing/fake_proc_tree.h"
#include "testing/fake_system.h"
#include "triggers/live_system_sampler.h"
#include "triggers/trigger_configuration_json.h"
#include "triggers/trigger_engine.h"

namespace vigilix {
namespace {

using namespace std::string_literals;

constexpr const char* kInterpretedEntry = "Name=Example Tool\nExec=python3 /opt/tool/tool.py %F\n";
constexpr const char* kFlatpakEntry =
    "Name=Example Tool\nExec=/usr/bin/flatpak run --branch=stable --arch=x86_64 "
    "--command=tool --file-forwarding org.example.Tool @@ %F @@\n";
constexpr const char* kLauncherScope =
    "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
    "app-gnome-org.example.Tool-4242.scope\n";
constexpr const char* kFlatpakScope =
    "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
    "app-flatpak-org.example.Tool-918273.scope\n";
constexpr const char* kTerminalScope = "0::/user.slice/user-1000.slice/session-2.scope\n";

// A rule on the app as the previous version stored it: by the desktop id of its entry, while the
// app is frontmost.
TEST(SavedAppRulesTest, ARuleFiresForTheAppItNamesHoweverItWasSaved) {
  struct Row {
    const char* name;
    const char* entry;    // org.example.Tool.desktop's keys
    std::string command;  // the one process's
    const char* kernelName;
    const char* executable;
    const char* cgroup;
    bool fires;
  };
  const Row rows[] = {
      {"an interpreted app, by the desktop id the previous version saved", kInterpretedEntry,
       "/usr/bin/python3\0/opt/tool/tool.py"s, "python3", "/usr/bin/python3.11", kLauncherScope,
       true},
      {"another script is not the app", kInterpretedEntry, "/usr/bin/python3\0/opt/x/other.py"s,
       "python3", "/usr/bin/python3.11", kLauncherScope, false},
      {"a Flatpak app's process in its scope", kFlatpakEntry, "/app/bin/tool", "tool",
       "/app/bin/tool", kFlatpakScope, true},
      {"the same program outside the app's scope", kFlatpakEntry, "/app/bin/tool", "tool",
       "/app/bin/tool", kTerminalScope, false},
  };
  const platform::Calendar utc(platform::TimeZone::utc(), platform::Locale("en_US"));
  testing::FakeActiveWindowOwner window;
  window.process = 7;
  const testing::ScopedActiveWindowOwner front(window);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::FakeProcTree tree;
    tree.writeFile("apps/org.example.Tool.desktop",
                   "[Desktop Entry]\nType=Application\n"s + row.entry);
    tree.addProcess(7, row.command, row.kernelName, row.executable);
    tree.writeFile("proc/7/cgroup", row.cgroup);
    const auto rule = decodeTriggerConfiguration(
        std::string_view(R"({"isEnabled":true,"appBundleIdentifiers":["org.example.Tool"],)"
                         R"("frontmostOnlyBundleIdentifiers":["org.example.Tool"]})"));
    ASSERT_TRUE(rule.has_value());
    SystemSources sources;
    sources.applications = std::make_shared<platform::LiveRunningApplications>(
        tree.root(), std::vector{tree.pathFor("apps")});
    const auto sample =
        LiveSystemSampler(sources).sample({.applications = true, .frontmost = true});
    EXPECT_EQ(TriggerEngine(*rule, utc).evaluate(sample).shouldKeepAwake, row.fires);
  }
}

}  // namespace
}  // namespace vigilix
