#include "agentsettings/agent_tool_versions.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/temporary_folder.h"

namespace vigilix {
namespace {

namespace fs = std::filesystem;

// Each row asks twice, as a settings window and a health check would: the program is run at most
// once per file, whatever it answered.
TEST(AgentToolVersionsTest, AProgramIsAskedOncePerFile) {
  const struct {
    const char* name;
    bool installed;
    std::optional<std::string> answer;
    std::optional<std::string> version;
    int asks;
  } rows[] = {
      {"not installed", false, "2.1.78", std::nullopt, 0},
      {"names its version", true, "2.1.78 (Claude Code)", "2.1.78 (Claude Code)", 1},
      {"answers nothing", true, std::nullopt, std::nullopt, 1},
      {"answers no version", true, "usage: claude [options]", std::nullopt, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path root = testing::makeTemporaryFolder("tool-versions");
    const fs::path bin = root / "bin";
    fs::create_directories(bin);
    if (row.installed) {
      std::ofstream(bin / "claude") << "#!/bin/sh\n";
      fs::permissions(bin / "claude", fs::perms::owner_all);
    }
    int asks = 0;
    const VGXAgentToolVersions versions{
        {root / "missing", bin}, root / "tool-versions.json", [&](const fs::path&) {
          ++asks;
          return row.answer;
        }};
    EXPECT_EQ(versions.version(VGXAgentTool::claude), row.version);
    EXPECT_EQ(versions.version(VGXAgentTool::claude), row.version);
    EXPECT_EQ(asks, row.asks);
    fs::remove_all(root);
  }
}

}  // namespace
}  // namespace vigilix
