#include "platform/ui/pop_up_button.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/event.h"
#include "platform/ui/window_rendering.h"

namespace vigilix::platform {

PopUpButton::PopUpButton(Rect frame) : Control(frame) {}

void PopUpButton::setItems(std::vector<std::string> titles, int selected) {
  if (selected < 0 || selected >= static_cast<int>(titles.size())) selected = -1;
  if (titles == titles_ && selected == selected_) return;
  titles_ = std::move(titles);
  selected_ = selected;
  setNeedsDisplay();
}

std::string PopUpButton::stringValue() const {
  return selected_ < 0 ? std::string() : titles_[static_cast<std::size_t>(selected_)];
}

bool PopUpButton::chooseItem(int index) {
  if (!isEnabled() || index < 0 || index >= static_cast<int>(titles_.size())) return false;
  selected_ = index;
  setNeedsDisplay();
  sendAction();
  return true;
}

void PopUpButton::keyDown(const Event& event) {
  if (event.keyCode == KeyCode::UpArrow) {
    chooseItem(std::max(0, selected_ - 1));
  } else if (event.keyCode == KeyCode::DownArrow) {
    chooseItem(selected_ + 1);
  } else {
    Control::keyDown(event);
  }
}

Size PopUpButton::intrinsicContentSize() const {
  // As wide as its longest item, so that no choice changes its width.
  Size size{0, 0};
  for (const std::string& title : titles_) {
    const auto measured = WindowRendering::measuredSize(
        {.kind = RenderedView::Kind::PopUpButton, .text = title, .font = font()});
    const Size item = measured.value_or(
        Size{font().sizeOfText(title).width + 36, std::ceil(font().lineHeight()) + 8});
    size.width = std::max(size.width, item.width);
    size.height = std::max(size.height, item.height);
  }
  return size;
}

}  // namespace vigilix::platform
