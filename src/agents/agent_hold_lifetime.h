#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "agenttools/agent_tool_table.h"

namespace vigilix::VGXAgentHoldLifetime {

// The longest an agent hold may be asked to last, in seconds: the tool refuses more, the wire
// drops it and the store cuts to it.
inline constexpr std::int64_t kMaxSeconds = 86'400;

// How long a hold that asks for no length lasts: the tool's own length, ten minutes for a tool
// no row names.
constexpr std::int64_t defaultSeconds(std::string_view tool) {
  const VGXAgentToolFacts* row = agentToolFacts(tool);
  return row ? row->defaultHoldSeconds : 600;
}

static_assert(std::ranges::all_of(kAgentToolTable, [](const VGXAgentToolFacts& row) {
  return row.defaultHoldSeconds <= kMaxSeconds;
}));

}  // namespace vigilix::VGXAgentHoldLifetime
