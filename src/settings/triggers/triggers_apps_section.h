#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/check_box.h"
#include "platform/ui/menu.h"
#include "platform/ui/stack_view.h"
#include "platform/ui/text_field.h"
#include "settings/settings_section.h"
#include "settings/triggers/triggers_settings_model.h"

namespace vigilix {

// One row of the app list: the name, which selects the row, and its
// "Only While Focused" switch.
struct TriggersAppRow {
  std::string identifier;
  std::shared_ptr<platform::StackView> view;
  std::shared_ptr<platform::Button> name;
  std::shared_ptr<platform::CheckBox> frontmostOnly;
};

// The "Apps" section: the list (or the hint while it is empty), the "Add"
// menu of running desktop applications ending in "Choose Application…",
// and "Remove". Every edit goes through the model, which saves. The menu is
// the desktop's own, popped up under its button. Main thread.
class VGXTriggersAppsSection {
 public:
  explicit VGXTriggersAppsSection(std::shared_ptr<VGXTriggersSettingsModel> model);

  const std::shared_ptr<platform::StackView>& view() const { return section_.view(); }
  // Brings the rows, the selection and the buttons up to the model.
  void refresh();

  const std::vector<TriggersAppRow>& rows() const { return rows_; }
  const std::shared_ptr<platform::TextField>& emptyHint() const { return emptyHint_; }
  const std::shared_ptr<platform::Button>& addButton() const { return add_; }
  const std::shared_ptr<platform::Button>& removeButton() const { return remove_; }
  // The "Add" menu last opened, its last entry "Choose Application…"; nullptr before.
  const std::shared_ptr<platform::Menu>& menu() const { return menu_; }

  void removeSelected();
  void undoRemoval();

 private:
  void rebuildRows();
  void openMenu();

  std::shared_ptr<VGXTriggersSettingsModel> model_;
  VGXSettingsSection section_;
  std::shared_ptr<platform::TextField> emptyHint_;
  std::shared_ptr<platform::StackView> list_;
  std::shared_ptr<platform::Button> add_;
  std::shared_ptr<platform::Button> remove_;
  std::shared_ptr<platform::Menu> menu_;
  std::vector<TriggersAppRow> rows_;
  // The rows last replaced, kept until the next rebuild: a row's own
  // control may be the one whose action asked for the rebuild.
  std::vector<TriggersAppRow> retired_;
  std::vector<std::string> shownKey_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vigilix
