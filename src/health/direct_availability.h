#pragma once

#include <functional>

namespace vigilix {

// What the direct build adds beside its features, filled by its composition at launch and
// empty in a build without it: that it is the direct build (the health check reads it), and
// chat presence switched from an address. Main thread.
struct VGXDirectAvailability {
  // True when the request was applied (only switching off is).
  using ChatPresenceSwitch = std::function<bool(bool enabled)>;

  bool directBuild = false;
  ChatPresenceSwitch chatPresenceFromURL;
};

}  // namespace vigilix
