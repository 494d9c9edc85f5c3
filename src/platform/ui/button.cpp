#include "platform/ui/button.h"

#include <algorithm>

#include "platform/ui/window_rendering.h"

namespace vigilix::platform {

Button::Button(Rect frame) : Control(frame) {}

std::shared_ptr<Button> Button::withTitle(const std::string& title) {
  auto button = std::make_shared<Button>();
  button->setTitle(title);
  return button;
}

void Button::setTitle(const std::string& title) {
  if (title_ == title) return;
  title_ = title;
  setNeedsDisplay();
}

bool Button::performClick() {
  if (!isEnabled() || isHiddenOrHasHiddenAncestor()) return false;
  return sendAction();
}

bool Button::performKeyEquivalent(const Event& event) {
  if (keyEquivalent_.empty() || !isEnabled() || isHiddenOrHasHiddenAncestor()) return false;
  std::uint64_t modifiers = event.modifierFlags & ModifierFlags::DeviceIndependentShortcutMask;
  if (event.characters != keyEquivalent_ || modifiers != 0) return false;
  performClick();
  return true;
}

void Button::mouseDown(const Event&) { pressed_ = isEnabled(); }

void Button::mouseUp(const Event& event) {
  bool wasPressed = pressed_;
  pressed_ = false;
  Point local = convertPointFromView(event.locationInWindow, nullptr);
  if (wasPressed && bounds().contains(local)) performClick();
}

void Button::keyDown(const Event& event) {
  // With keyboard focus, Space presses the button.
  if (event.keyCode == KeyCode::Space &&
      (event.modifierFlags & ModifierFlags::DeviceIndependentShortcutMask) == 0) {
    performClick();
    return;
  }
  Control::keyDown(event);
}

std::optional<std::string> Button::accessibilityLabel() const {
  if (auto label = View::accessibilityLabel()) return label;
  return title_;
}

AccessibilityRole Button::accessibilityRole() const {
  if (View::accessibilityRole() != AccessibilityRole::Unknown) return View::accessibilityRole();
  return AccessibilityRole::Button;
}

void Button::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  setNeedsDisplay();
}

void Button::setCaption(const std::string& caption) {
  caption_ = caption;
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

Size Button::intrinsicContentSize() const {
  const std::string value = caption_.empty() ? "" : accessibilityValue().value_or("");
  if (auto measured = WindowRendering::measuredSize({.kind = RenderedView::Kind::Button,
                                                     .text = title_,
                                                     .font = font(),
                                                     .bordered = bordered_,
                                                     .caption = caption_,
                                                     .value = value}))
    return *measured;
  Size text = font().sizeOfText(title_);
  if (!caption_.empty()) {
    const Font small = Font::caption();
    const double lines = value.empty() ? 1 : 2;
    const double wide = std::max({text.width, small.sizeOfText(caption_).width,
                                  small.sizeOfText(value).width + small.nominalSize()});
    return Size{wide + 16, text.height + lines * (small.lineHeight() + 4) + 12};
  }
  if (!bordered_) return Size{text.width, text.height};
  return Size{text.width + 28, 21};
}

double Button::heightForWidth(double width) const {
  if (caption_.empty()) return View::heightForWidth(width);
  if (auto measured = WindowRendering::measuredSize({.kind = RenderedView::Kind::Button,
                                                     .text = title_,
                                                     .font = font(),
                                                     .wraps = true,
                                                     .wrapWidth = width,
                                                     .bordered = bordered_,
                                                     .caption = caption_,
                                                     .value = accessibilityValue().value_or("")}))
    return measured->height;
  return intrinsicContentSize().height;
}

}  // namespace vigilix::platform
