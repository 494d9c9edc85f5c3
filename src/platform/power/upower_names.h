#pragma once

namespace vigilix::platform::upower {

// UPower on the system bus: its name, its manager object (whose interface is named as the
// service) and its devices' interface.
inline constexpr const char* kService = "org.freedesktop.UPower";
inline constexpr const char* kPath = "/org/freedesktop/UPower";
inline constexpr const char* kManager = "org.freedesktop.UPower";
inline constexpr const char* kDevice = "org.freedesktop.UPower.Device";

}  // namespace vigilix::platform::upower
