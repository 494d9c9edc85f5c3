#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/control.h"

namespace vigilix::platform {

// A button that shows the chosen one of its items and offers the others in
// a list (a combo box). The user's choice selects it and sends the action;
// with the keyboard focus the arrow keys choose the item before or after.
class PopUpButton : public Control {
 public:
  explicit PopUpButton(Rect frame = {});

  const std::vector<std::string>& itemTitles() const { return titles_; }
  // The items, the one at `selected` chosen (-1: none).
  void setItems(std::vector<std::string> titles, int selected);
  int indexOfSelectedItem() const { return selected_; }

  // The chosen item's title, and its index.
  std::string stringValue() const override;
  std::int64_t integerValue() const override { return selected_; }

  // The user chose the item at `index`; false while disabled or past the items.
  bool chooseItem(int index);

  bool acceptsFirstResponder() const override { return isEnabled() && !refusesFirstResponder(); }
  void keyDown(const Event& event) override;
  Size intrinsicContentSize() const override;
  AccessibilityRole accessibilityRole() const override { return AccessibilityRole::PopUpButton; }
  std::optional<std::string> accessibilityValue() const override { return stringValue(); }

 private:
  std::vector<std::string> titles_;
  int selected_ = -1;
};

}  // namespace vigilix::platform
