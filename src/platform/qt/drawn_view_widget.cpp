#include "platform/qt/drawn_view_widget.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <map>
#include <optional>

#include "platform/qt/accessible_value_text.h"
#include "platform/qt/card_button.h"
#include "platform/qt/qt_style.h"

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
    case AccessibilityRole::Group:
      return QAccessible::Grouping;
    default:
      return QAccessible::Client;
  }
}

// A drawn view that reads as a button presses as one.
class DrawnViewAccessible : public QAccessibleWidget, public AccessibleValueText {
 public:
  using AccessibleValueText::text;
  explicit DrawnViewAccessible(DrawnViewWidget* drawn)
      : QAccessibleWidget(drawn, qtRole(drawn->accessibilityRole())) {}
  QString valueText() const override {
    return static_cast<DrawnViewWidget*>(widget())->accessibleValue();
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface && !valueText().isEmpty())
      return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value)
      return static_cast<DrawnViewWidget*>(widget())->accessibleValue();
    return QAccessibleWidget::text(kind);
  }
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

// One page tab: selected while its page shows, focused only while the bar
// has the keyboard focus, pressed to show its page.
class PageTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  PageTabAccessible(PageTabBar* bar, int index) : bar_(bar), index_(index) {}
  bool isValid() const override { return bar_ && index_ < bar_->count(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return parent() ? parent()->window() : nullptr; }
  QAccessibleInterface* focusChild() const override { return nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(bar_.data());
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text kind) const override {
    return kind == QAccessible::Name && isValid() ? bar_->tabText(index_) : QString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    const QRect tab = bar_->tabRect(index_);
    return QRect(bar_->mapToGlobal(tab.topLeft()), tab.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) return state;
    state.selectable = state.focusable = true;
    state.selected = bar_->currentIndex() == index_;
    state.focused = state.selected && bar_->hasFocus();
    state.disabled = !bar_->isTabEnabled(index_);
    state.invisible = !bar_->isVisible();
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                : nullptr;
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name == pressAction() && isValid()) bar_->setCurrentIndex(index_);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<PageTabBar> bar_;
  int index_;
};

class PageTabListAccessible : public QAccessibleWidget {
 public:
  explicit PageTabListAccessible(PageTabBar* bar)
      : QAccessibleWidget(bar, QAccessible::PageTabList) {}
  ~PageTabListAccessible() override {
    for (const auto& [index, id] : tabs_) QAccessible::deleteAccessibleInterface(id);
  }
  int childCount() const override { return bar()->count(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= bar()->count()) return nullptr;
    if (const auto it = tabs_.find(index); it != tabs_.end())
      return QAccessible::accessibleInterface(it->second);
    auto* tab = new PageTabAccessible(bar(), index);
    tabs_[index] = QAccessible::registerAccessibleInterface(tab);
    return tab;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    for (const auto& [index, id] : tabs_)
      if (QAccessible::accessibleInterface(id) == child) return index;
    return -1;
  }
  QAccessibleInterface* focusChild() const override {
    return bar()->hasFocus() ? child(bar()->currentIndex()) : nullptr;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i)
      if (child(i)->rect().contains(x, y)) return child(i);
    return nullptr;
  }

 private:
  PageTabBar* bar() const { return static_cast<PageTabBar*>(widget()); }
  mutable std::map<int, QAccessible::Id> tabs_;
};

// A line of words, named by them, the label-for of the control it describes.
class CaptionAccessible : public QAccessibleWidget {
 public:
  explicit CaptionAccessible(CaptionLabel* label)
      : QAccessibleWidget(label, QAccessible::StaticText) {}
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return label()->text();
    return QAccessibleWidget::text(kind);
  }
  QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(
      QAccessible::Relation match) const override {
    auto found = QAccessibleWidget::relations(match);
    // A label that names its control is tied to it as a buddy.
    if ((match & QAccessible::Labelled) && label()->buddy())
      found.append(
          {QAccessible::queryAccessibleInterface(label()->buddy()), QAccessible::Labelled});
    if ((match & QAccessible::Labelled) && label()->describes())
      found.append(
          {QAccessible::queryAccessibleInterface(label()->describes()), QAccessible::Labelled});
    return found;
  }

 private:
  CaptionLabel* label() const { return static_cast<CaptionLabel*>(widget()); }
};

// A section's title is a heading named by its words.
class HeadingAccessible : public QAccessibleWidget {
 public:
  explicit HeadingAccessible(HeadingLabel* label)
      : QAccessibleWidget(label, QAccessible::Heading) {}
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Name) return static_cast<QLabel*>(widget())->text();
    return QAccessibleWidget::text(kind);
  }
};

// A combo box named by its label, its value the chosen item, its list its
// child, pressed to open the list.
class ChoiceAccessible : public QAccessibleWidget, public AccessibleValueText {
 public:
  using AccessibleValueText::text;
  explicit ChoiceAccessible(ChoiceBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
  QString valueText() const override { return box()->currentText(); }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return box()->currentText();
    return QAccessibleWidget::text(kind);
  }
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child->object() == box()->view() ? 0 : -1;
  }
  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name == showMenuAction() || name == pressAction()) {
      box()->showPopup();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  ChoiceBox* box() const { return static_cast<ChoiceBox*>(widget()); }
};

// A card is named by its title, its value the state it shows, pressed as
// any push button.
class CardAccessible : public QAccessibleWidget, public AccessibleValueText {
 public:
  using AccessibleValueText::text;
  explicit CardAccessible(CardButton* card) : QAccessibleWidget(card, QAccessible::Button) {}
  QString valueText() const override { return card()->value(); }
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface && !valueText().isEmpty())
      return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Value) return card()->value();
    if (kind == QAccessible::Name && card()->accessibleName().isEmpty())
      return QString(card()->text()).remove(QRegularExpression(QStringLiteral("&(?!&)")));
    return QAccessibleWidget::text(kind);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.pressed = card()->isDown();
    return state;
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (card()->isEnabled()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& name) override {
    if (name == pressAction() && card()->isEnabled()) {
      card()->animateClick();
      return;
    }
    QAccessibleWidget::doAction(name);
  }

 private:
  CardButton* card() const { return static_cast<CardButton*>(widget()); }
};

QAccessibleInterface* rendererAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String(CardButton::staticMetaObject.className())) {
    if (auto* card = dynamic_cast<CardButton*>(object)) return new CardAccessible(card);
  }
  if (className == QLatin1String(ChoiceBox::staticMetaObject.className())) {
    if (auto* box = dynamic_cast<ChoiceBox*>(object)) return new ChoiceAccessible(box);
  }
  if (className == QLatin1String(DrawnViewWidget::staticMetaObject.className())) {
    if (auto* drawn = dynamic_cast<DrawnViewWidget*>(object)) return new DrawnViewAccessible(drawn);
  }
  if (className == QLatin1String(PageTabBar::staticMetaObject.className())) {
    if (auto* bar = dynamic_cast<PageTabBar*>(object)) return new PageTabListAccessible(bar);
  }
  if (className == QLatin1String(CaptionLabel::staticMetaObject.className())) {
    if (auto* label = dynamic_cast<CaptionLabel*>(object)) return new CaptionAccessible(label);
  }
  if (className == QLatin1String(HeadingLabel::staticMetaObject.className())) {
    if (auto* label = dynamic_cast<HeadingLabel*>(object)) return new HeadingAccessible(label);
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
                     const QFont font = qtFont(c.font);
                     painter.setFont(font);
                     painter.setPen(qtTextColor(c.color, colors, ground));
                     // As tall as the desktop's font sets a line, which the
                     // view measured its text by: a line of the model's own
                     // height would cut a larger font's descenders.
                     const double line = QFontMetricsF(font).height();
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
  paintFocus(painter);
}

void DrawnViewWidget::paintFocus(QPainter& painter) {
  if (!hasFocus() || role_ != AccessibilityRole::Button) return;
  QStyleOptionFocusRect focus;
  focus.initFrom(this);
  focus.rect = rect().adjusted(2, 2, -2, -2);
  focus.backgroundColor = palette().color(QPalette::Base);
  painter.setRenderHint(QPainter::Antialiasing, false);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
  // A style's focus frame can be a faint tint that a dark palette all but
  // hides (Fusion's is): outline the control as a focused button is outlined.
  if (!(focus.state & QStyle::State_KeyboardFocusChange)) return;
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

void DrawnViewWidget::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void DrawnViewWidget::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

}  // namespace vigilix::platform
