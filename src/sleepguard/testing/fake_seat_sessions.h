#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "sleepguard/common/seat_sessions.h"

namespace vigilix::testing {

// The users at a seat are the ones the test names in `seated`.
struct FakeSeatSessions final : VGXSeatSessions {
  explicit FakeSeatSessions(std::set<std::uint32_t> users) : seated(std::move(users)) {}
  bool isAtASeat(std::uint32_t uid) override { return seated.contains(uid); }
  std::set<std::uint32_t> seated;
};

}  // namespace vigilix::testing
