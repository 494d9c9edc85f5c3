#include "triggers/trigger_decision.h"

#include <gtest/gtest.h>

namespace vigilix {
namespace {

TEST(TriggerDecision, KeepsAwakeExactlyWhenThereIsAReason) {
  EXPECT_FALSE(TriggerDecision::withReasons({}).shouldKeepAwake);
  EXPECT_FALSE(TriggerDecision{}.shouldKeepAwake);
  EXPECT_EQ(TriggerDecision{}, TriggerDecision::withReasons({}));

  const auto one = TriggerDecision::withReasons({TriggerReason::powerAdapter()});
  EXPECT_TRUE(one.shouldKeepAwake);
  ASSERT_EQ(one.reasons.size(), 1u);
  EXPECT_EQ(one.reasons[0], TriggerReason::powerAdapter());
}

TEST(TriggerDecision, DuplicatesAreKept) {
  const auto twice = TriggerDecision::withReasons(
      {TriggerReason::appRunning("x"), TriggerReason::appRunning("x")});
  EXPECT_EQ(twice.reasons.size(), 2u);
  EXPECT_NE(twice, TriggerDecision::withReasons({TriggerReason::appRunning("x")}));
}

}  // namespace
}  // namespace vigilix
