#include "platform/qt/stepper_widget.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace vigilix::platform {

void StepperWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QStyleOption option;
  option.initFrom(this);
  option.rect = QRect(0, 0, width(), height() / 2);
  style()->drawPrimitive(QStyle::PE_IndicatorArrowUp, &option, &painter, this);
  option.rect = QRect(0, height() / 2, width(), height() - height() / 2);
  style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, this);
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  }
}

}  // namespace vigilix::platform
