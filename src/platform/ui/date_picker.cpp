#include "platform/ui/date_picker.h"

#include <algorithm>

#include "platform/runloop/clock.h"
#include "platform/ui/window_rendering.h"

namespace vigilix::platform {

DatePicker::DatePicker(Rect frame) : Control(frame), value_(Clock::current().now()) {}

Date DatePicker::clamped(Date date) const {
  if (!date.isFinite()) date = value_;
  if (minDate_ && date < *minDate_) date = *minDate_;
  return date;
}

void DatePicker::setDateValue(Date date) {
  Date next = clamped(date);
  if (next == value_) return;
  value_ = next;
  setNeedsDisplay();
}

void DatePicker::setMinDate(std::optional<Date> date) {
  minDate_ = date;
  setDateValue(value_);
}

void DatePicker::chooseDate(Date date) {
  if (!isEnabled()) return;
  setDateValue(date);
  sendAction();
}

// Its date and time whole at the desktop's font, and never narrower than at
// the usual one.
Size DatePicker::intrinsicContentSize() const {
  Size size{160, 22};
  if (auto measured = WindowRendering::measuredSize(
          {.kind = RenderedView::Kind::DatePicker, .text = {}, .font = font()}))
    size = {std::max(size.width, measured->width), std::max(size.height, measured->height)};
  return size;
}

}  // namespace vigilix::platform
