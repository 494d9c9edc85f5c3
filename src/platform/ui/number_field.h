#pragma once

#include <memory>

#include "platform/ui/text_field.h"

namespace vigilix::platform {

// A field for a number between bounds, shown as a spin box. What the user
// types stays as typed until its owner takes it; the arrow keys, and the
// spin box's own steps, move the number by the increment within the bounds
// and send the action. Its value is the typed number kept within the bounds.
class NumberField : public TextField {
 public:
  static std::shared_ptr<NumberField> make(double minimum, double maximum, double increment);

  double minValue() const { return minValue_; }
  double maxValue() const { return maxValue_; }
  double increment() const { return increment_; }

  std::int64_t integerValue() const override;
  double doubleValue() const override;

  // The user set the number (a step, the wheel, assistive technology): it
  // shows in the field's format, reaches the delegate as an edit and sends
  // the action. False while disabled.
  bool chooseValue(double value);
  bool stepUp() { return chooseValue(doubleValue() + increment_); }
  bool stepDown() { return chooseValue(doubleValue() - increment_); }

  // As wide as its widest number, which no number changes.
  Size intrinsicContentSize() const override;
  std::optional<std::string> accessibilityValue() const override { return stringValue(); }
  AccessibilityRole accessibilityRole() const override { return AccessibilityRole::Incrementor; }

 protected:
  void perform(TextCommand command) override;

 private:
  double clamped(double value) const;
  std::string shown(double value) const;

  double minValue_ = 0;
  double maxValue_ = 0;
  double increment_ = 1;
};

}  // namespace vigilix::platform
