#include "agents/agent_hold_lifetime.h"

#include <gtest/gtest.h>

namespace vigilix {
namespace {

TEST(AgentHoldLifetimeTest, DefaultLifetimes) {
  struct Row {
    const char* tool;
    std::int64_t seconds;
  };
  const Row rows[] = {{"cursor", 3600}, {"gemini", 3600}, {"Cursor", 600}, {"claude", 600}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tool);
    EXPECT_EQ(VGXAgentHoldLifetime::defaultSeconds(row.tool), row.seconds);
  }
}

}  // namespace
}  // namespace vigilix
