// The keyboard's focus and the keys the toolkit's dialogs take: the focus is
// the toolkit's, and the model hears where it goes.
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>
#include <QTabBar>
#include <algorithm>

#include "platform/qt/key_events.h"
#include "platform/qt/rendered_window_parts.h"
#include "platform/qt/rendered_window_widget.h"

namespace vigilix::platform {

void RenderedWindowWidget::chainFocus(const RenderedWindow& window) {
  std::vector<QWidget*> chain;
  const auto add = [&chain](QWidget* widget) {
    if ((widget->focusPolicy() & Qt::TabFocus) && std::ranges::find(chain, widget) == chain.end())
      chain.push_back(widget);
  };
  for (const RenderedView& view : window.views) {
    if (view.groupFrame) continue;
    QWidget* widget = children_.at(view.id).widget;
    if (!buttonBox_ || widget->parentWidget() != buttonBox_) {
      add(widget);
      continue;
    }
    // The box lays its buttons out in the desktop's order, which is the reading order.
    for (int i = 0; buttonBox_->layout() && i < buttonBox_->layout()->count(); ++i)
      if (auto* button = qobject_cast<QAbstractButton*>(buttonBox_->layout()->itemAt(i)->widget()))
        add(button);
  }
  if (chain == focusChain_) return;
  focusChain_ = chain;
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void RenderedWindowWidget::showModelFocus(QWidget* focus, std::uint64_t focusView) {
  // Only where the model asks anew: otherwise the toolkit's focus stands.
  if (focusView == focusView_) return;
  focusView_ = focusView;
  if (!focus) {
    // The model let go of the focus: Tab starts again from the top.
    if (QWidget* current = focusWidget()) current->clearFocus();
    return;
  }
  // Focus the keyboard moved shows the style's focus indicator; a click's does not.
  if (lastInput_ == Input::Keyboard && !testAttribute(Qt::WA_KeyboardFocusChange)) {
    setAttribute(Qt::WA_KeyboardFocusChange);
    focus->update();
  }
  if (!focus->hasFocus())
    focus->setFocus(lastInput_ == Input::Keyboard  ? Qt::TabFocusReason
                    : lastInput_ == Input::Pointer ? Qt::MouseFocusReason
                                                   : Qt::OtherFocusReason);
}

void RenderedWindowWidget::focusMoved(QWidget* widget, Qt::FocusReason reason) {
  // The renderer's own moves are the model's already.
  const std::uint64_t view = viewOfFocus(widget);
  const std::uint64_t stop = focusStop(widget);
  if (applying_ || view == 0 || stop == focusView_) return;
  focusView_ = stop;
  input_.focus(id_, view, reason != Qt::MouseFocusReason);
}

void RenderedWindowWidget::followFocusLater(Qt::FocusReason reason) {
  // A window that is not active moves its focus without telling.
  QMetaObject::invokeMethod(
      this,
      [this, reason] {
        if (QWidget* now = focusWidget()) focusMoved(now, reason);
      },
      Qt::QueuedConnection);
}

std::uint64_t RenderedWindowWidget::viewOfFocus(const QWidget* widget) const {
  // The tab bar is the keyboard's stop at the chosen page's tab.
  if (widget && widget == tabBar_) {
    for (std::uint64_t tab : tabViews_)
      if (auto it = children_.find(tab); it != children_.end() && it->second.view.checked)
        return tab;
    return 0;
  }
  for (const QWidget* w = widget; w && w != this; w = w->parentWidget())
    if (const std::uint64_t view = viewOf(w)) return view;
  return 0;
}

std::uint64_t RenderedWindowWidget::focusStop(const QWidget* widget) const {
  const auto it = children_.find(viewOfFocus(widget));
  return it != children_.end() && it->second.view.acceptsFocus ? it->first : 0;
}

std::optional<bool> RenderedWindowWidget::dialogKey(QWidget* widget, QKeyEvent* key) {
  const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
  switch (key->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      // With Ctrl or Alt the keys turn the panes, in the model.
      if (modifiers & ~Qt::ShiftModifier) return std::nullopt;
      lastInput_ = Input::Keyboard;
      // The control's own move (a date editor's next part), else the window's
      // chain; then the model hears, also from a window the desktop has not
      // made active, which moves its focus without telling.
      static_cast<QObject*>(widget)->event(key);
      if (QWidget* now = focusWidget())
        focusMoved(now, key->key() == Qt::Key_Tab && !modifiers ? Qt::TabFocusReason
                                                                : Qt::BacktabFocusReason);
      return true;
    case Qt::Key_Space:
      if (modifiers || !qobject_cast<QAbstractButton*>(widget)) return std::nullopt;
      lastInput_ = Input::Keyboard;
      return false;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      if (modifiers) return std::nullopt;
      lastInput_ = Input::Keyboard;
      // The button with the focus presses itself; elsewhere the dialog presses its default.
      if (auto* button = qobject_cast<QPushButton*>(widget)) {
        if (button->autoDefault()) return false;
        button->click();
        return true;
      }
      const auto buttons = findChildren<QPushButton*>();
      if (std::ranges::none_of(buttons,
                               [](QPushButton* b) { return b->isDefault() && b->isVisible(); }))
        return std::nullopt;
      QDialog::keyPressEvent(key);
      return true;
    }
    case Qt::Key_Escape:
      if (modifiers) return std::nullopt;
      lastInput_ = Input::Keyboard;
      reject();
      return true;
    default:
      return std::nullopt;
  }
}

void RenderedWindowWidget::reject() {
  for (const auto& [id, child] : children_) {
    if (!child.view.isCancel || !child.widget->isVisible() || !child.widget->isEnabled()) continue;
    static_cast<QAbstractButton*>(child.widget)->click();
    return;
  }
  // Without one, Escape is the model's: a button's key, a control's, or closing the window.
  if (auto escape = modelKeyEvent(Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")))
    input_.keyDown(id_, *escape);
}

void RenderedWindowWidget::setVisible(bool visible) {
  QDialog::setVisible(visible);
  if (!visible) return;
  // The dialog makes a button the default when it has none: only the model names one.
  for (auto* button : findChildren<QPushButton*>())
    if (button->isDefault() && !button->hasFocus() &&
        !button->property(kModelDefaultProperty).toBool())
      button->setDefault(false);
}

}  // namespace vigilix::platform
