#include "platform/system/process_naming.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vigilix::platform {
namespace {

constexpr const char* kMeldScope =
    "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
    "app-gnome-org.gnome.Meld-4242.scope\n";

TEST(ProcessNamingTest, AProcessIsNamedByWhatRunsInIt) {
  using Args = std::vector<std::string>;
  struct Row {
    const char* name;
    std::optional<std::string> executable;
    Args arguments;
    std::string kernelName;
    std::optional<std::string> cgroup;  // none: not readable
    std::optional<std::string> expected;
    bool asksForUnit = false;
  };
  const Row rows[] = {
      {"a program is its executable", "/usr/lib/firefox/firefox",
       Args{"/usr/lib/firefox/firefox", "-contentproc"}, "Isolated Web Co", kMeldScope, "firefox"},
      {"a script started as itself: its kernel name confirms it", "/usr/bin/python3.11",
       Args{"/usr/bin/python3", "/usr/bin/meld"}, "meld", kMeldScope, "meld"},
      {"options before the script", "/usr/bin/perl5.36.0",
       Args{"perl", "-w", "/usr/share/tool/lutris-helper.pl"}, "lutris-helper.p", std::nullopt,
       "lutris-helper.pl"},
      {"another user's script, its executable unreadable", std::nullopt,
       Args{"/usr/bin/python3", "/usr/bin/meld"}, "meld", std::nullopt, "meld"},
      {"an interpreter given a script by name: the launcher's unit", "/usr/bin/python3.11",
       Args{"/usr/bin/python3", "-m", "meld"}, "python3", kMeldScope, "org.gnome.Meld", true},
      {"an interpreter outside a launcher's unit keeps its name", "/usr/bin/python3.11",
       Args{"python3"}, "python3", "0::/user.slice/user-1000.slice/session-2.scope\n", "python3.11",
       true},
      {"an interpreter in the unit of an entry that starts no interpreter", "/usr/bin/bash",
       Args{"bash"}, "bash", "0::/app.slice/app-gnome-code-77.scope\n", "bash", true},
      {"an unreadable cgroup file", "/usr/bin/java",
       Args{"java", "-cp", "app.jar", "org.example.Main"}, "java", std::nullopt, "java", true},
      {"a script started through env: the interpreter's kernel name", "/usr/bin/python3.11",
       Args{"python3", "/home/u/.local/bin/envtool", "--verbose"}, "python3",
       "0::/app.slice/app-gnome-envtool-4900.scope\n", "envtool"},
      {"a script typed after its interpreter, options before it", "/usr/bin/python3.11",
       Args{"python3", "-u", "-W", "ignore", "-Xdev", "train.py", "--epochs", "3"}, "python3",
       std::nullopt, "train.py"},
      {"a jar", "/usr/lib/jvm/java-17/bin/java",
       Args{"java", "-Xmx2g", "-Dapp.mode=x", "-jar", "/opt/app/app.jar", "serve"}, "java",
       std::nullopt, "app.jar"},
      {"a shell given a command, options bundled", "/usr/bin/bash", Args{"bash", "-lc", "make all"},
       "bash", std::nullopt, "bash", true},
      {"a title rewritten over an unreadable interpreter's arguments", std::nullopt,
       Args{"python3", "worker.py"}, "celery", std::nullopt, std::nullopt, true},
      {"a program in a launcher's unit is not renamed", "/usr/bin/vim", Args{"vim"}, "vim",
       kMeldScope, "vim"},
      {"a non-interpreter whose argument matches its name", "/usr/bin/env", Args{"env", "meld"},
       "meld", kMeldScope, "env"},
      {"unreadable: the first argument the kernel's name confirms", std::nullopt,
       Args{"/usr/libexec/gnome-control-center"}, "gnome-control-c", std::nullopt,
       "gnome-control-center"},
      {"unreadable and unconfirmed", std::nullopt, Args{"sshd: root@pts/0"}, "sshd", std::nullopt,
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    bool asked = false;
    const LaunchLookups lookups{[&] {
                                  asked = true;
                                  return row.cgroup;
                                },
                                [](std::string_view id) { return id == "org.gnome.Meld"; }};
    EXPECT_EQ(processIdentifier({row.executable, row.arguments, row.kernelName}, lookups),
              row.expected);
    EXPECT_EQ(asked, row.asksForUnit);
  }
}

TEST(ProcessNamingTest, TheLaunchersUnitNamesTheDesktopId) {
  struct Row {
    const char* name;
    const char* cgroup;
    std::optional<std::string> expected;
  };
  const Row rows[] = {
      {"a launcher's scope", kMeldScope, "org.gnome.Meld"},
      {"no launcher named", "0::/app.slice/app-org.kde.dolphin-1234.scope\n", "org.kde.dolphin"},
      {"a service with its random part", "0::/app.slice/app-gnome-org.gnome.Meld@0f1e2d.service\n",
       "org.gnome.Meld"},
      {"a service without one", "0::/app.slice/app-net.lutris.Lutris.service\n",
       "net.lutris.Lutris"},
      {"an escaped dash in the id", "0::/app.slice/app-gnome-my\\x2dtool-99.scope\n", "my-tool"},
      {"an id left unescaped", "0::/app.slice/app-niri-gnome-tweaks-99.scope\n", "gnome-tweaks"},
      {"systemd's named hierarchy beside others",
       "12:pids:/\n1:name=systemd:/user.slice/app-gnome-org.gnome.Meld-1.scope\n0::/\n",
       std::nullopt},
      {"the named hierarchy alone",
       "3:cpu:/\n1:name=systemd:/user.slice/app-gnome-org.gnome.Meld-1.scope\n", "org.gnome.Meld"},
      {"a terminal's child scope", "0::/app.slice/vte-spawn-0a1b.scope\n", std::nullopt},
      {"a session", "0::/user.slice/user-1000.slice/session-2.scope\n", std::nullopt},
      {"a bare app unit", "0::/app.slice/app-.scope\n", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(launchedDesktopId(row.cgroup), row.expected);
  }
}

}  // namespace
}  // namespace vigilix::platform
