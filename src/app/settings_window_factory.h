#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "settings/about_settings_pane.h"
#include "settings/settings_sections.h"
#include "settings/settings_window.h"

namespace vigilix {

class VGXTriggerBridge;

// The command the General pane's tool row shows for the `vigilix` tool
// installed beside `program`, read against `pathVariable` (null: PATH is
// unset); none when the tool is missing or already on PATH.
std::optional<std::string> commandLineToolCommand(const std::string& program,
                                                  const char* pathVariable);

// The application's settings window over the standard defaults, the shared
// durations, the login item and the desktop's clipboard, with the sections
// the launch's features made; its Triggers pane reaches `hub`, held weakly.
std::shared_ptr<DZLSettingsWindow> makeApplicationSettingsWindow(
    const VGXSettingsSections& sections, std::weak_ptr<VGXTriggerBridge> hub,
    std::function<void()> showHealth);

// The About window of the running program: its version and the credits
// installed with it.
std::unique_ptr<VGXAboutWindow> makeApplicationAboutWindow();

}  // namespace vigilix
