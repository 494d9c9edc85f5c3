#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "agenthooks/hook_installer.h"
#include "platform/crypto/sha256.h"
#include "platform/fs/file_system.h"
#include "platform/json/value.h"
#include "testing/pinned_locale.h"
#include "testing/scoped_environment.h"
#include "testing/temporary_root.h"
#include "testing/test_platform.h"

namespace vigilix::testing {

// Real hooks files in a temporary home, on the test platform, in English.
class AgentHooksTest : public ::testing::Test {
 protected:
  // The installer's message for a hooks file that is JSON but no object.
  static constexpr const char* kNotAnObject = "The hooks file is not a JSON object.";

  // How a case leaves one tool's hooks file.
  enum class Start { untouched, folderOnly, installed, oldPath, notAnObject };

  static void write(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  std::filesystem::path file(VGXAgentTool tool) const { return hooksFileURL(tool, root.home()); }

  void start(VGXAgentTool tool, Start how) {
    switch (how) {
      case Start::untouched:
        return;
      case Start::folderOnly:
        std::filesystem::create_directories(toolFolderURL(tool, file(tool)));
        return;
      case Start::installed:
        ASSERT_TRUE(VGXHookInstaller::forCurrentUser(tool).install());
        return;
      case Start::oldPath:
        ASSERT_TRUE(VGXHookInstaller(tool, file(tool), "/opt/old/vigilix").install());
        return;
      case Start::notAnObject:
        write(file(tool), "[]");
        return;
    }
  }
  // An empty home and no managed value, for the next case of a table.
  void reset() {
    std::filesystem::remove_all(root.home());
    std::filesystem::create_directories(root.home());
    platform.defaults.standard().removeForced("VGXDisableAgentHooks");
  }

  // What Codex writes in its config.toml when the person trusts our entry of `event` (in snake
  // case; the first entry of the event's first group, no matcher or timeout) in its hooks file
  // as it stands: the SHA-256 of the entry's identity as Codex spells it. Nothing for an event
  // the file leaves out.
  std::string codexTrust(std::string_view event) const {
    const auto hooks = file(VGXAgentTool::codex);
    std::string camel;
    bool upper = true;
    for (const char c : event) {
      upper = upper || c == '_';
      if (c != '_') camel += upper ? static_cast<char>(c - 'a' + 'A') : c;
      upper = upper && c == '_';
    }
    const auto document =
        platform::json::Value::parse(platform::FileSystem::readFile(hooks).value());
    if (!document["hooks"].contains(camel)) return {};
    const std::string command = document["hooks"][camel][0]["hooks"][0]["command"];
    EXPECT_EQ(command.find_first_of("\"\\"), std::string::npos) << "written unescaped below";
    // Codex waits a second for these, ten minutes for the others.
    const char* timeout = event == "session_end" || event == "interrupt" ? "1" : "600";
    const std::string identity = R"({"event_name":")" + std::string(event) +
                                 R"(","hooks":[{"async":false,"command":")" + command +
                                 R"(","timeout":)" + timeout + R"(,"type":"command"}]})";
    return "[hooks.state.\"" + hooks.string() + ":" + std::string(event) +
           ":0:0\"]\ntrusted_hash = \"sha256:" +
           platform::sha256HexString(platform::sha256(identity)) + "\"\n";
  }

  // A stand-in agent program at `path` that prints `output` for --version.
  static void program(const std::filesystem::path& path, std::string_view output) {
    write(path, "#!/bin/sh\nprintf '%s\\n' '" + std::string(output) + "'\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  std::filesystem::path onPath() const { return root.home() / "on-path"; }

  TestPlatform platform;
  PinnedLocale locale{"en_US", "UTC"};
  TemporaryRoot root;
  // The programs the application finds are the test's own, its version cache too.
  ScopedEnvironment path{"PATH", onPath().string()};
  ScopedEnvironment cache{"VIGILIX_AGENT_CACHE", (root.home() / "cache").string()};
  // Nor where the machine's node managers keep theirs.
  ScopedEnvironment nvmDir{"NVM_DIR", nullptr};
  ScopedEnvironment configHome{"XDG_CONFIG_HOME", nullptr};
  ScopedEnvironment dataHome{"XDG_DATA_HOME", nullptr};
  ScopedEnvironment npmPrefix{"NPM_CONFIG_PREFIX", nullptr};
  ScopedEnvironment npmPrefixLower{"npm_config_prefix", nullptr};
};

}  // namespace vigilix::testing
