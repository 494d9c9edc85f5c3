// Number fields (spin boxes), pop-up buttons (combo boxes) and date pickers.
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRegularExpression>
#include <cmath>

#include "platform/base/date.h"
#include "platform/qt/drawn_view_widget.h"
#include "platform/qt/number_box.h"
#include "platform/qt/qt_style.h"
#include "platform/qt/rendered_window_parts.h"
#include "platform/qt/rendered_window_widget.h"
#include "platform/qt/time_of_day_edit.h"

namespace vigilix::platform {

namespace {

QDateTime qtDateTime(Date date) {
  return QDateTime::fromMSecsSinceEpoch(
      static_cast<qint64>(std::llround(date.timeIntervalSince1970() * 1000)));
}

Date modelDate(const QDateTime& date) {
  return Date::fromTimeIntervalSince1970(static_cast<double>(date.toMSecsSinceEpoch()) / 1000);
}

}  // namespace

void configureDateEditor(QDateTimeEdit* editor) {
  // The locale's own short date and time, as the rest of the desktop shows
  // them (no seconds), the date chosen also from a calendar.
  const QLocale locale = interfaceLocale();
  editor->setLocale(locale);
  QString time = locale.timeFormat(QLocale::ShortFormat);
  time.remove(QRegularExpression(QStringLiteral("[:.]?s+")));  // the C locale's has seconds
  editor->setDisplayFormat(locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + time);
  editor->setCalendarPopup(true);
}

QWidget* RenderedWindowWidget::makeNumberField(const RenderedView& view) {
  auto* box = new NumberBox(this);
  // Its steps, the wheel and assistive technology set the number.
  connect(box, &QDoubleSpinBox::valueChanged, box, [this, box, id = view.id](double value) {
    if (applying_) return;
    input_.setValue(id_, id, value);
    // The box shows the model's number, which may not have changed.
    if (auto it = children_.find(id); it != children_.end() && it->second.widget == box)
      box->showView(it->second.view);
  });
  // A click in its text is the model's, as in a text field.
  box->lineEdit()->installEventFilter(this);
  return box;
}

QWidget* RenderedWindowWidget::makePopUp(const RenderedView& view) {
  auto* combo = new ChoiceBox(this);
  // A choice from its list, its keys or assistive technology.
  connect(combo, &QComboBox::currentIndexChanged, combo, [this, combo, id = view.id](int index) {
    if (applying_ || index < 0) return;
    input_.setValue(id_, id, index);
    const QSignalBlocker quiet(combo);
    if (auto it = children_.find(id); it != children_.end() && it->second.widget == combo)
      combo->setCurrentIndex(it->second.view.selectedItem);
  });
  return combo;
}

QWidget* RenderedWindowWidget::makeDatePicker(const RenderedView& view) {
  if (view.timeOnly) return makeTimeOfDay(view.id);
  auto* editor = new QDateTimeEdit(this);
  configureDateEditor(editor);
  std::uint64_t id = view.id;
  connect(editor, &QDateTimeEdit::dateTimeChanged, editor, [this, id](const QDateTime& date) {
    if (!applying_) input_.chooseDate(id_, id, modelDate(date));
  });
  return editor;
}

QWidget* RenderedWindowWidget::makeTimeOfDay(std::uint64_t id) {
  auto* editor = new TimeOfDayEdit(this);
  // The model's day keeps; the time of day is the person's.
  connect(editor, &QTimeEdit::timeChanged, editor, [this, id](QTime time) {
    const auto it = children_.find(id);
    if (applying_ || it == children_.end()) return;
    const QDateTime day = qtDateTime(it->second.view.date);
    input_.chooseDate(id_, id, modelDate(QDateTime(day.date(), time)));
  });
  return editor;
}

void RenderedWindowWidget::updateNumberField(QWidget* widget, const RenderedView& view) {
  auto* box = static_cast<NumberBox*>(widget);
  box->showView(view);
  showModelSelection(box->lineEdit(), view);
}

void RenderedWindowWidget::updatePopUp(QComboBox* combo, const RenderedView& view) {
  QStringList items;
  for (const std::string& item : view.items) items.append(qtString(item));
  QStringList shown;
  for (int i = 0; i < combo->count(); ++i) shown.append(combo->itemText(i));
  if (shown != items) {
    combo->clear();
    combo->addItems(items);
  }
  combo->setCurrentIndex(view.selectedItem);
}

void RenderedWindowWidget::updateDatePicker(QWidget* widget, const RenderedView& view) {
  if (auto* time = qobject_cast<TimeOfDayEdit*>(widget)) {
    time->setTime(qtDateTime(view.date).time());
    return;
  }
  auto* editor = static_cast<QDateTimeEdit*>(widget);
  if (view.minDate) editor->setMinimumDateTime(qtDateTime(*view.minDate));
  editor->setDateTime(qtDateTime(view.date));
}

}  // namespace vigilix::platform
