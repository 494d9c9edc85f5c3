#pragma once

namespace vigilix::platform {

// Posted on the workspace's centre, from the main thread, as the machine goes to sleep and
// after it woke.
inline constexpr const char* kWorkspaceWillSleepNotification = "NSWorkspaceWillSleepNotification";
inline constexpr const char* kWorkspaceDidWakeNotification = "NSWorkspaceDidWakeNotification";

}  // namespace vigilix::platform
