#include "platform/qt/number_box.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include "platform/qt/qt_style.h"

namespace vigilix::platform {

NumberBox::NumberBox(QWidget* parent) : QDoubleSpinBox(parent) {
  setKeyboardTracking(false);
  setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

void NumberBox::showView(const RenderedView& view) {
  const QSignalBlocker quiet(this);
  setDecimals(view.fractionDigits);
  setRange(view.minValue, view.maxValue);
  setSingleStep(view.increment);
  setValue(view.value);
  const QString text = qtString(view.text);
  if (lineEdit()->text() != text) lineEdit()->setText(text);
}

QSize NumberBox::sizeFor(const QString& text) const {
  // As the spin box sizes itself for its widest number: the text, room for
  // the cursor, and the style's frame and arrows around them.
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  const QSize content(fontMetrics().horizontalAdvance(text) + 4, lineEdit()->sizeHint().height());
  return style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this);
}

QValidator::State NumberBox::validate(QString&, int&) const { return QValidator::Acceptable; }

void NumberBox::fixup(QString&) const {}

double NumberBox::valueFromText(const QString& text) const {
  bool ok = false;
  const double typed = locale().toDouble(text.trimmed(), &ok);
  return ok ? typed : value();
}

}  // namespace vigilix::platform
