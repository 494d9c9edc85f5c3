#pragma once

#include <QDoubleSpinBox>

#include "platform/ui/rendered_window.h"

namespace vigilix::platform {

// The spin box that shows a model's number field. Its text is the model's,
// as typed (empty, or past the bounds, too): the model judges what is typed.
// Its own steps, the wheel and assistive technology set its number, which
// `valueChanged` reports.
class NumberBox : public QDoubleSpinBox {
  Q_OBJECT

 public:
  explicit NumberBox(QWidget* parent);

  // The bounds, step, digits, number and text of `view`, without a signal.
  void showView(const RenderedView& view);
  // The size the box takes to show `text` in its font.
  QSize sizeFor(const QString& text) const;
  using QAbstractSpinBox::lineEdit;

 protected:
  QValidator::State validate(QString& text, int& position) const override;
  void fixup(QString& text) const override;
  double valueFromText(const QString& text) const override;
  QString textFromValue(double value) const override;
  void showEvent(QShowEvent* event) override;

 private:
  QString text_;  // the model's
};

}  // namespace vigilix::platform
