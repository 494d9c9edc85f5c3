#pragma once

#include <cstdint>
#include <string_view>

namespace vigilix::VGXAgentHoldLifetime {

// The longest an agent hold may be asked to last, in seconds: the tool refuses more, the wire
// drops it and the store cuts to it.
inline constexpr std::int64_t kMaxSeconds = 86'400;

// How long a hold that asks for no length lasts: tools whose hooks fire only at a turn's edges
// ("cursor", "gemini") get an hour, the rest ten minutes.
constexpr std::int64_t defaultSeconds(std::string_view tool) {
  return tool == "cursor" || tool == "gemini" ? 3'600 : 600;
}

}  // namespace vigilix::VGXAgentHoldLifetime
