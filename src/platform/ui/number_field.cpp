#include "platform/ui/number_field.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/window_rendering.h"

namespace vigilix::platform {

std::shared_ptr<NumberField> NumberField::make(double minimum, double maximum, double increment) {
  auto field = std::make_shared<NumberField>();
  field->minValue_ = minimum;
  field->maxValue_ = std::max(minimum, maximum);
  field->increment_ = increment;
  return field;
}

double NumberField::clamped(double value) const {
  if (!std::isfinite(value)) return minValue_;
  return std::clamp(value, minValue_, maxValue_);
}

std::string NumberField::shown(double value) const {
  const auto format = formatter();
  return format ? format->stringFromNumber(value) : fmt::format("{}", value);
}

Size NumberField::intrinsicContentSize() const {
  std::string widest = shown(maxValue_);
  const int digits = formatter() ? formatter()->maximumFractionDigits() : 0;
  if (digits > 0 && widest.find('.') == std::string::npos) widest += "." + std::string(digits, '0');
  const auto measured = WindowRendering::measuredSize(
      {.kind = RenderedView::Kind::NumberField, .text = widest, .font = font()});
  return measured.value_or(
      Size{font().sizeOfText(widest).width + 28, std::ceil(font().lineHeight()) + 5});
}

double NumberField::doubleValue() const { return clamped(leadingDouble(stringValue())); }

std::int64_t NumberField::integerValue() const {
  return static_cast<std::int64_t>(std::trunc(doubleValue()));
}

bool NumberField::chooseValue(double value) {
  if (!isEnabled()) return false;
  value = clamped(value);
  setStringValue(shown(value));
  if (FieldEditor* editor = currentEditor()) editor->selectAll();
  auto self = shared_from_this();  // the owner may let go of it
  if (auto told = delegate()) told->controlTextDidChange(*this);
  sendAction();
  return true;
}

void NumberField::perform(TextCommand command) {
  if (command == TextCommand::MoveUp) {
    stepUp();
  } else if (command == TextCommand::MoveDown) {
    stepDown();
  } else {
    TextField::perform(command);
  }
}

}  // namespace vigilix::platform
