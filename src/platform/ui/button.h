#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ui/control.h"

namespace vigilix::platform {

// Key equivalents as the characters they stand for.
namespace KeyEquivalent {
inline constexpr const char* Return = "\r";
inline constexpr const char* Escape = "\x1b";
}  // namespace KeyEquivalent

// A push button. A click, its key equivalent, or the Return key when it is
// its window's default button sends its action, but only while enabled.
class Button : public Control {
 public:
  explicit Button(Rect frame = {});
  static std::shared_ptr<Button> withTitle(const std::string& title);

  const std::string& title() const { return title_; }
  void setTitle(const std::string& title);
  // The key that clicks the button, pressed without modifiers.
  void setKeyEquivalent(const std::string& key) { keyEquivalent_ = key; }
  // A borderless button is as large as its title.
  void setBordered(bool bordered) { bordered_ = bordered; }
  bool isBordered() const { return bordered_; }
  // A card: a line under the title in the secondary style, and under that
  // the accessibility value (a state that holds, such as "Added") after a
  // check mark. A card's text wraps at the width it is given.
  void setCaption(const std::string& caption);
  const std::string& caption() const { return caption_; }

  // A click: sends the action when enabled and visible; returns whether it did.
  bool performClick();

  bool performKeyEquivalent(const Event& event) override;
  bool acceptsFirstResponder() const override { return isEnabled() && !refusesFirstResponder(); }
  void mouseDown(const Event& event) override;
  void mouseUp(const Event& event) override;
  void keyDown(const Event& event) override;
  bool accessibilityPerformPress() override { return performClick(); }
  std::optional<std::string> accessibilityLabel() const override;
  Size intrinsicContentSize() const override;
  double heightForWidth(double width) const override;
  AccessibilityRole accessibilityRole() const override;
  // A button that stands for something shown now, as a window's tab for its
  // page.
  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  // A button that shows or hides a part of its window: whether the part
  // shows now (none: a plain button). Its accessibility label names it, as
  // its title carries the arrow.
  void setDisclosureExpanded(std::optional<bool> expanded) { expanded_ = expanded; }
  std::optional<bool> disclosureExpanded() const { return expanded_; }

 private:
  std::string title_;
  std::string keyEquivalent_;
  std::string caption_;
  bool bordered_ = true;
  bool pressed_ = false;
  bool selected_ = false;
  std::optional<bool> expanded_;
};

}  // namespace vigilix::platform
