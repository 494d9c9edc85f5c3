#include "triggers/trigger_reason.h"

#include <gtest/gtest.h>

#include <unordered_set>
#include <vector>

namespace vigilix {
namespace {

using Kind = TriggerReason::Kind;

TEST(TriggerReasonPayload, CarriesTheGivenTextAndKind) {
  const auto wifi = TriggerReason::wifiNetwork("Home 5G");
  EXPECT_EQ(wifi.kind(), Kind::wifiNetwork);
  EXPECT_EQ(wifi.payload(), "Home 5G");
  EXPECT_EQ(TriggerReason::agent("claude").kind(), Kind::agent);
  EXPECT_EQ(TriggerReason::watchedFile("report.zip").payload(), "report.zip");
  EXPECT_TRUE(TriggerReason::kindHasPayload(Kind::watchedApp));
  EXPECT_FALSE(TriggerReason::kindHasPayload(Kind::timeMachine));
}

// Payloads compare as exact text, and the same payload or none in another case is another reason.
TEST(TriggerReasonHash, EqualReasonsCollapseInASet) {
  const std::vector<TriggerReason> distinct = {
      TriggerReason::appRunning("a"),   TriggerReason::appRunning("A"),
      TriggerReason::appRunning("a "),  TriggerReason::watchedApp("a"),
      TriggerReason::watchedFile("a"),  TriggerReason::wifiNetwork("a"),
      TriggerReason::agent(""),         TriggerReason::powerAdapter(),
      TriggerReason::externalDisplay(), TriggerReason::inCall(),
      TriggerReason::audioPlaying(),    TriggerReason::diskActivity(),
      TriggerReason::networkActivity(), TriggerReason::cpuUsage(),
      TriggerReason::schedule(),        TriggerReason::focus(),
      TriggerReason::timeMachine(),
  };
  std::unordered_set<TriggerReason> set;
  for (const TriggerReason& reason : distinct) {
    set.insert(reason);
    set.insert(reason);
  }
  EXPECT_EQ(set.size(), distinct.size());
  EXPECT_EQ(set.count(TriggerReason::appRunning("A")), 1u);
  EXPECT_EQ(set.count(TriggerReason::wifiNetwork("b")), 0u);
}

}  // namespace
}  // namespace vigilix
