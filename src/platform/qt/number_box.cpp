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
  text_ = qtString(view.text);
  if (lineEdit()->text() != text_) lineEdit()->setText(text_);
}

void NumberBox::showEvent(QShowEvent* event) {
  QDoubleSpinBox::showEvent(event);
  // Shown, the box writes its number again: the model's text stays.
  const QSignalBlocker quiet(this);
  if (lineEdit()->text() != text_) lineEdit()->setText(text_);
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

// Numbers as the model writes them: plain digits, a point, no zeros after the last digit.
double NumberBox::valueFromText(const QString& text) const {
  bool ok = false;
  const double typed = text.trimmed().toDouble(&ok);
  return ok ? typed : value();
}

QString NumberBox::textFromValue(double value) const {
  QString text = QString::number(value, 'f', decimals());
  if (text.contains(QLatin1Char('.'))) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  }
  return text;
}

}  // namespace vigilix::platform
