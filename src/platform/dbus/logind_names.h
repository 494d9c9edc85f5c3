#pragma once

namespace vigilix::platform::logind {

// systemd-logind on the system bus: its name, its manager object and the interfaces we call.
inline constexpr const char* kService = "org.freedesktop.login1";
inline constexpr const char* kPath = "/org/freedesktop/login1";
inline constexpr const char* kManager = "org.freedesktop.login1.Manager";
inline constexpr const char* kSession = "org.freedesktop.login1.Session";

}  // namespace vigilix::platform::logind
