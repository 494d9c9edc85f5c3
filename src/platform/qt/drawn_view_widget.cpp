#include "platform/qt/drawn_view_widget.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <optional>

#include "platform/qt/qt_style.h"
#include "platform/qt/stepper_widget.h"

namespace vigilix::platform {

namespace {

QAccessible::Role qtRole(AccessibilityRole role) {
  switch (role) {
    case AccessibilityRole::Button:
      return QAccessible::Button;
    case AccessibilityRole::CheckBox:
      return QAccessible::CheckBox;
    case AccessibilityRole::StaticText:
      return QAccessible::StaticText;
    case AccessibilityRole::Image:
      return QAccessible::Graphic;
    default:
      return QAccessible::Client;
  }
}

// A drawn view that reads as a button presses as one.
class DrawnViewAccessible : public QAccessibleWidget {
 public:
  explicit DrawnViewAccessible(DrawnViewWidget* drawn)
      : QAccessibleWidget(drawn, qtRole(drawn->accessibilityRole())) {}
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (role() == QAccessible::Button || role() == QAccessible::CheckBox)
      names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& name) override {
    if (name == pressAction() && actionNames().contains(name)) {
      static_cast<DrawnViewWidget*>(widget())->press();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
};

// A stepper is a spin button whose value is the number it steps.
class StepperAccessible : public QAccessibleWidget {
 public:
  explicit StepperAccessible(StepperWidget* stepper)
      : QAccessibleWidget(stepper, QAccessible::SpinBox) {}
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return static_cast<StepperWidget*>(widget())->valueText();
    return QAccessibleWidget::text(kind);
  }
  QStringList actionNames() const override {
    return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == increaseAction() || name == decreaseAction()) {
      static_cast<StepperWidget*>(widget())->step(name == increaseAction());
      return;
    }
    QAccessibleWidget::doAction(name);
  }
};

QAccessibleInterface* rendererAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String(DrawnViewWidget::staticMetaObject.className())) {
    if (auto* drawn = dynamic_cast<DrawnViewWidget*>(object)) return new DrawnViewAccessible(drawn);
  }
  if (className == QLatin1String(StepperWidget::staticMetaObject.className())) {
    if (auto* stepper = dynamic_cast<StepperWidget*>(object)) return new StepperAccessible(stepper);
  }
  return nullptr;
}

}  // namespace

void installRendererAccessibility() {
  // Qt forgets the factories with its application, which a released
  // renderer ends and the next one makes again.
  static QPointer<QCoreApplication> installedFor;
  if (installedFor == QCoreApplication::instance()) return;
  installedFor = QCoreApplication::instance();
  QAccessible::installFactory(rendererAccessible);
}

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

}  // namespace

void DrawnViewWidget::setDrawing(std::vector<DrawCommand> commands, bool flipped) {
  if (commands == commands_ && flipped == flipped_) return;
  commands_ = std::move(commands);
  flipped_ = flipped;
  update();
}

void DrawnViewWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const double height = this->height();
  auto toQt = [&](const Rect& r) {
    double top = flipped_ ? r.minY() : height - r.maxY();
    return QRectF(r.minX(), top, r.width(), r.height());
  };
  auto shadowOffset = [](const std::optional<Shadow>& shadow) {
    return QPointF(shadow->offset.width, -shadow->offset.height);
  };
  // Text drawn on a control's own background reads against the palette's base.
  QPalette::ColorRole ground = QPalette::Window;
  const QPalette& colors = palette();
  for (const DrawCommand& command : commands_) {
    std::visit(Overloaded{
                   [&](const FillRoundedRect& c) {
                     QPainterPath path;
                     path.addRoundedRect(toQt(c.rect), c.radiusX, c.radiusY);
                     if (c.shadow)
                       painter.fillPath(path.translated(shadowOffset(c.shadow)),
                                        qtColor(c.shadow->color, colors));
                     painter.fillPath(path, qtColor(c.color, colors));
                     if (c.color.name() == Color::Name::ControlBackground) ground = QPalette::Base;
                   },
                   [&](const StrokeRoundedRect& c) {
                     painter.setPen(QPen(qtColor(c.color, colors), c.lineWidth));
                     painter.setBrush(Qt::NoBrush);
                     painter.drawRoundedRect(toQt(c.rect), c.radiusX, c.radiusY);
                   },
                   [&](const DrawText& c) {
                     painter.setFont(qtFont(c.font));
                     painter.setPen(qtTextColor(c.color, colors, ground));
                     double line = c.font.lineHeight();
                     double top = flipped_ ? c.origin.y : height - c.origin.y - line;
                     painter.drawText(QRectF(c.origin.x, top, width() - c.origin.x + line, line),
                                      Qt::AlignLeft | Qt::AlignVCenter, qtString(c.text));
                   },
                   [&](const SaveGraphicsState&) { painter.save(); },
                   [&](const RestoreGraphicsState&) { painter.restore(); },
                   // Shadows travel with each fill already.
                   [&](const SetShadow&) {},
               },
               command);
  }
}

}  // namespace vigilix::platform
