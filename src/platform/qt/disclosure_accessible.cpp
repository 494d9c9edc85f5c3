#include "platform/qt/disclosure_accessible.h"

#include <QAccessibleWidget>
#include <QPushButton>
#include <QVariant>

namespace vigilix::platform {

namespace {

constexpr const char* kExpandedProperty = "vigilixExpanded";

class DisclosureAccessible : public QAccessibleWidget {
 public:
  explicit DisclosureAccessible(QPushButton* button)
      : QAccessibleWidget(button, QAccessible::Button) {}
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.expandable = true;
    const bool expanded = widget()->property(kExpandedProperty).toBool();
    state.expanded = expanded;
    state.collapsed = !expanded;
    return state;
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isEnabled()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& name) override {
    if (name == pressAction() && widget()->isEnabled()) {
      static_cast<QPushButton*>(widget())->animateClick();
      return;
    }
    QAccessibleWidget::doAction(name);
  }
};

QAccessibleInterface* disclosureAccessible(const QString&, QObject* object) {
  auto* button = qobject_cast<QPushButton*>(object);
  if (!button || !button->property(kExpandedProperty).isValid()) return nullptr;
  return new DisclosureAccessible(button);
}

}  // namespace

void showDisclosure(QWidget* button, std::optional<bool> expanded) {
  static const bool installed = [] {
    QAccessible::installFactory(disclosureAccessible);
    return true;
  }();
  (void)installed;
  const QVariant before = button->property(kExpandedProperty);
  const QVariant after = expanded ? QVariant(*expanded) : QVariant();
  if (before == after) return;
  button->setProperty(kExpandedProperty, after);
  if (!before.isValid() || !after.isValid()) return;
  QAccessible::State changed;
  changed.expanded = changed.collapsed = true;
  QAccessibleStateChangeEvent event(button, changed);
  QAccessible::updateAccessibility(&event);
}

}  // namespace vigilix::platform
