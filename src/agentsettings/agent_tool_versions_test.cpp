#include "agentsettings/agent_tool_versions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "testing/agenthooks/agent_hooks_fixture.h"

namespace vigilix {
namespace {

namespace fs = std::filesystem;
using AgentToolVersionsTest = testing::AgentHooksTest;

// Each row looks twice, as a settings window and a health check would: the program is asked
// once per file, off the caller's thread, whatever it answered and whether or not the answer
// could be stored.
TEST_F(AgentToolVersionsTest, AProgramIsAskedOncePerFileOffTheCallersThread) {
  const struct {
    const char* name;
    bool installed;
    std::optional<std::string> answer;
    bool cacheWritable;
    std::optional<std::string> version;
    int asks;
  } rows[] = {
      {"not installed", false, "2.1.78", true, std::nullopt, 0},
      {"names its version", true, "2.1.78", true, "2.1.78", 1},
      {"names it, the cache unwritable", true, "2.1.78", false, "2.1.78", 1},
      {"answers nothing", true, std::nullopt, true, std::nullopt, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    reset();
    if (row.installed) program(onPath() / "claude", "unused");
    fs::create_directories(root.home() / "cache");
    if (!row.cacheWritable) ::chmod((root.home() / "cache").c_str(), 0500);
    int asks = 0;
    const auto versions = VGXAgentToolVersions::make(
        {.find =
             [&](VGXAgentTool tool) {
               return agentProgramFiles(tool, root.home(), onPath().c_str());
             },
         .cacheFile = root.home() / "cache/tool-versions.json",
         .ask =
             [&](const fs::path&) {
               ++asks;
               return row.answer;
             },
         .worker = nullptr});
    const auto first = versions->programs(VGXAgentTool::claude);
    EXPECT_EQ(first.found.size(), row.installed ? 1U : 0U);
    EXPECT_EQ(asks, 0);
    platform.runUntilIdle();
    for (int look = 0; look < 2; ++look) {
      EXPECT_EQ(versions->programs(VGXAgentTool::claude).lowestVersion(), row.version);
      platform.runUntilIdle();
    }
    EXPECT_EQ(asks, row.asks);
    ::chmod((root.home() / "cache").c_str(), 0700);
  }
}

// A program that never answers is ended with what it started, in about the deadline.
TEST_F(AgentToolVersionsTest, AProgramThatHangsIsEndedWithItsChildren) {
  const fs::path hangs = onPath() / "codex";
  const fs::path child = root.home() / "child.pid";
  write(hangs,
        "#!/bin/sh\n/bin/sleep 600 &\necho $! > '" + child.string() + "'\nexec /bin/sleep 600\n");
  fs::permissions(hangs, fs::perms::owner_all);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(askProgramVersion(hangs, 300'000'000), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  std::string pid;
  std::ifstream(child) >> pid;
  ASSERT_FALSE(pid.empty());
  // Gone, or a zombie waiting for its new parent.
  const auto gone = [&] {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string line;
    return !std::getline(stat, line) || line.find(") Z ") != std::string::npos;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!gone() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone());
}

}  // namespace
}  // namespace vigilix
