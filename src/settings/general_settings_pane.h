#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "menubar/shortcut_recorder.h"
#include "platform/notifications/notification_center.h"
#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/pop_up_button.h"
#include "platform/ui/scroll_view.h"
#include "settings/settings_section.h"
#include "settings/settings_sections.h"
#include "settings/welcome_sheet.h"

namespace vigilix {

class VGXGlobalShortcutCenter;

namespace platform {
class UserDefaults;
class LoginItem;
class Window;
}  // namespace platform

inline constexpr const char* kVGXBatteryThresholdDidChangeNotification =
    "DZLBatteryCapacityThresholdDidChangeNotification";

// One Boolean the General pane edits: its key, the pane's value when the
// key is absent, the check box's title, and the rule keep-awake reads it by
// when it has one of its own (which the pane then shows).
struct VGXGeneralToggle {
  const char* key;
  bool fallback;
  const char* title;
  bool (*read)(const platform::UserDefaults& defaults) = nullptr;
};
const std::vector<VGXGeneralToggle>& generalPaneToggles();

// The General pane: sections of check boxes that write the standard
// defaults at once, each disabled when a profile forces its key, with the
// managed line in the section's footer. Main thread only.
class VGXGeneralSettingsViewController {
 public:
  struct Actions {
    std::function<void()> showHealth;
    std::function<void(const std::string&)> copyText;
  };
  // `commandLineCommand`: the tool row's command, none without the row. `closedLid`: the
  // closed-lid section, empty where the build has none.
  VGXGeneralSettingsViewController(platform::UserDefaults& defaults, platform::LoginItem& loginItem,
                                   VGXGlobalShortcutCenter& shortcuts,
                                   std::optional<std::string> commandLineCommand, Actions actions,
                                   const VGXSettingsSectionFactory& closedLid);

  // The window the welcome sheet attaches to.
  void setWindow(std::weak_ptr<platform::Window> window) { window_ = std::move(window); }
  // The pane came on screen: the welcome shows while it is wanted.
  void paneDidAppear();

  const std::shared_ptr<platform::ScrollView>& view() const { return scroll_; }
  // Reads every control's value, enabled state and footer again.
  void refresh();

  std::shared_ptr<platform::CheckBox> toggleFor(const std::string& key) const;
  const std::shared_ptr<platform::CheckBox>& openAtLogin() const { return openAtLogin_; }
  const std::shared_ptr<platform::Button>& copyButton() const { return copyButton_; }
  const std::shared_ptr<platform::Button>& healthButton() const { return healthButton_; }
  const std::shared_ptr<platform::Button>& welcomeButton() const { return welcomeButton_; }
  // The closed-lid section it was given; none without one.
  const std::shared_ptr<platform::View>& closedLidSection() const { return closedLidSection_; }
  // The footer under the control of `key` (the section it sits in).
  std::optional<std::string> footerFor(const std::string& key) const;

  // The global shortcut as the pane shows it.
  const std::optional<VGXShortcut>& shortcut() const { return shortcut_; }
  bool isRecordingShortcut() const { return isRecordingShortcut_; }
  const std::optional<std::string>& shortcutConflict() const { return shortcutConflict_; }
  // The recorder row as drawn now; rebuilt at every change.
  std::shared_ptr<platform::View> shortcutRow() const;
  const std::shared_ptr<platform::TextField>& shortcutConflictLine() const { return conflictLine_; }
  // The recorder's two actions: a refusal keeps the previous shortcut and
  // shows and speaks why.
  void recordShortcut(std::uint16_t keyCode, std::uint64_t modifiers);
  void clearShortcut();

  // The welcome: wanted at first (until answered), on "Show Welcome Again"
  // and on the show-welcome notification; shown as a sheet on the window.
  bool showWelcome() const { return showWelcome_; }
  void setShowWelcome(bool show);
  // The sheet while it is up, else nullptr.
  VGXWelcomeSheet* welcomeSheet() const { return welcome_.get(); }
  // "Open Menu": answered, the settings window closes and the menu opens.
  void finishWelcome();
  // "Not Now": answered.
  void dismissWelcome();

  // The "Stop At" level as shown: the threshold keep-awake stops at.
  const std::shared_ptr<platform::PopUpButton>& batteryLevel() const { return batteryLevel_; }
  // The "Stop At" choices: the fixed levels and the stored one, ascending.
  static std::vector<int> batteryThresholdOptions(double stored);

 private:
  struct Section {
    std::unique_ptr<VGXSettingsSection> section;
    std::vector<std::string> keys;
    std::optional<std::string> base;
    bool managedLineSeparate = false;  // the managed line, then base always
  };
  Section& addSection(const std::optional<std::string>& header, std::vector<std::string> keys,
                      std::optional<std::string> base, bool managedLineSeparate = false);
  std::shared_ptr<platform::CheckBox> addToggle(Section& section, const VGXGeneralToggle& toggle);
  void batteryChanged();
  std::optional<std::string> footerText(const Section& section) const;

  void addShortcutSection();
  void refreshShortcutRow();
  void presentWelcomeIfWanted();
  void hideWelcome();

  platform::UserDefaults& defaults_;
  platform::LoginItem& loginItem_;
  VGXGlobalShortcutCenter& shortcuts_;
  Actions actions_;
  std::weak_ptr<platform::Window> window_;
  std::shared_ptr<platform::ScrollView> scroll_;
  std::shared_ptr<platform::StackView> form_;
  std::vector<Section> sections_;
  std::map<std::string, std::shared_ptr<platform::CheckBox>> toggles_;
  std::shared_ptr<platform::CheckBox> openAtLogin_;
  std::shared_ptr<platform::PopUpButton> batteryLevel_;
  std::shared_ptr<platform::View> batteryRow_;
  std::shared_ptr<platform::Button> copyButton_;
  std::shared_ptr<platform::Button> healthButton_;
  std::shared_ptr<platform::Button> welcomeButton_;

  std::optional<VGXShortcut> shortcut_;
  bool isRecordingShortcut_ = false;
  std::optional<std::string> shortcutConflict_;
  std::optional<std::string> lastAnnouncement_;
  std::unique_ptr<VGXShortcutRecorderRow> recorderRow_;
  std::shared_ptr<platform::StackView> shortcutHost_;
  std::shared_ptr<platform::TextField> conflictLine_;
  VGXSettingsSection* shortcutSection_ = nullptr;

  bool showWelcome_ = false;
  std::unique_ptr<VGXWelcomeSheet> welcome_;
  platform::ObserverHandle showWelcomeObserver_;
  std::shared_ptr<platform::View> closedLidSection_;
};

}  // namespace vigilix
