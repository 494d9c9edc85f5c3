#pragma once

#include <QTimeEdit>

namespace vigilix::platform {

// A time of day in the locale's short time format ("09:00", "9:00 AM"),
// stepped by its hour and minute. Assistive technology reads it as a spin
// button whose value is the minute of the day, and its text as shown.
class TimeOfDayEdit : public QTimeEdit {
  Q_OBJECT

 public:
  explicit TimeOfDayEdit(QWidget* parent);
};

}  // namespace vigilix::platform
