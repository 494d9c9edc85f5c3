#include "keepawake/awake_state.h"

#include <gtest/gtest.h>

namespace vigilix {
namespace {

using platform::Date;

TEST(ManualSessionKindTest, AccessorsAnswerOnlyForTheirCase) {
  const auto timed = ManualSessionKind::duration(600, Date(42));
  EXPECT_EQ(timed.kind(), ManualSessionKind::Kind::duration);
  EXPECT_EQ(timed.total(), 600);
  EXPECT_EQ(timed.startedAt(), Date(42));
  EXPECT_EQ(timed.date(), Date());

  const auto until = ManualSessionKind::until(Date(99));
  EXPECT_EQ(until.date(), Date(99));
  EXPECT_EQ(until.startedAt(), Date());
  EXPECT_TRUE(ManualSessionKind().isNone());
}

}  // namespace
}  // namespace vigilix
