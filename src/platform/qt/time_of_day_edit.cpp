#include "platform/qt/time_of_day_edit.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QRegularExpression>

#include "platform/qt/accessible_value_text.h"
#include "platform/qt/qt_style.h"

namespace vigilix::platform {

namespace {

constexpr int kMinutesPerDay = 24 * 60;

class TimeOfDayAccessible : public QAccessibleWidget,
                            public QAccessibleValueInterface,
                            public AccessibleValueText {
 public:
  using AccessibleValueText::text;
  explicit TimeOfDayAccessible(TimeOfDayEdit* edit)
      : QAccessibleWidget(edit, QAccessible::SpinBox) {}
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return valueText();
    return QAccessibleWidget::text(kind);
  }
  QString valueText() const override { return edit()->text(); }
  QVariant currentValue() const override {
    const QTime time = edit()->time();
    return time.hour() * 60 + time.minute();
  }
  void setCurrentValue(const QVariant& value) override {
    const int minute = std::clamp(value.toInt(), 0, kMinutesPerDay - 1);
    edit()->setTime(QTime(minute / 60, minute % 60));
  }
  QVariant maximumValue() const override { return kMinutesPerDay - 1; }
  QVariant minimumValue() const override { return 0; }
  QVariant minimumStepSize() const override { return 1; }

 private:
  TimeOfDayEdit* edit() const { return static_cast<TimeOfDayEdit*>(widget()); }
};

QAccessibleInterface* timeOfDayAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String(TimeOfDayEdit::staticMetaObject.className())) return nullptr;
  auto* edit = qobject_cast<TimeOfDayEdit*>(object);
  return edit ? new TimeOfDayAccessible(edit) : nullptr;
}

}  // namespace

TimeOfDayEdit::TimeOfDayEdit(QWidget* parent) : QTimeEdit(parent) {
  static const bool installed = [] {
    QAccessible::installFactory(timeOfDayAccessible);
    return true;
  }();
  (void)installed;
  const QLocale locale = interfaceLocale();
  setLocale(locale);
  QString time = locale.timeFormat(QLocale::ShortFormat);
  time.remove(QRegularExpression(QStringLiteral("[:.]?s+")));  // the C locale's has seconds
  setDisplayFormat(time);
}

}  // namespace vigilix::platform
