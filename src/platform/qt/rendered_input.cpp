// The person's pointer, wheel, keys and dropped files, sent to the model.
#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QUrl>
#include <QWheelEvent>
#include <algorithm>

#include "platform/qt/key_events.h"
#include "platform/qt/number_box.h"
#include "platform/qt/rendered_window_parts.h"
#include "platform/qt/rendered_window_widget.h"

namespace vigilix::platform {

namespace {

// Keys the date editor and a combo box keep for themselves: everything but
// moving between views, Return and Escape, which belong to the window.
bool editorKeepsKey(int key) {
  return key != Qt::Key_Tab && key != Qt::Key_Backtab && key != Qt::Key_Return &&
         key != Qt::Key_Enter && key != Qt::Key_Escape;
}

// Keys a spin box keeps for itself: its steps. What is typed is the model's.
bool spinBoxKeepsKey(int key) {
  return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
         key == Qt::Key_PageDown;
}

QTableWidget* tableOfViewport(QWidget* widget) {
  auto* table = widget ? qobject_cast<QTableWidget*>(widget->parentWidget()) : nullptr;
  return table && table->viewport() == widget ? table : nullptr;
}

// Widgets that take the pointer themselves and report what it did by their
// signals.
bool takesPointer(QWidget* widget) {
  return qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget) ||
         dynamic_cast<NumberBox*>(widget);
}

bool isMouse(const QEvent* event) {
  return event->type() >= QEvent::MouseButtonPress && event->type() <= QEvent::MouseMove;
}

}  // namespace

bool RenderedWindowWidget::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (!widget) return false;
  if (event->type() == QEvent::FocusIn) {
    focusMoved(widget, static_cast<QFocusEvent*>(event)->reason());
    return false;
  }
  if (widget->property(kFocusOnlyProperty).toBool()) return false;
  if (auto toolkits = toolkitsPointer(widget, event)) return *toolkits;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return dragOrDrop(widget, static_cast<QDropEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
      return mouseInput(widget, event);
    case QEvent::Wheel:
      return wheelInput(widget, static_cast<QWheelEvent*>(event));
    case QEvent::KeyPress:
      return keyInput(widget, static_cast<QKeyEvent*>(event));
    case QEvent::Move:
    case QEvent::Resize:
      if (widget == this) frameMayHaveChanged();
      return false;
    case QEvent::Close:
      if (widget != this) return false;
      event->ignore();
      input_.closeButton(id_);
      return true;
    default:
      return false;
  }
}

std::optional<bool> RenderedWindowWidget::toolkitsPointer(QWidget* widget, QEvent* event) {
  // A scroll bar is the toolkit's own: its moves reach the model as offsets.
  // So are a button's and a check box's clicks, which reach it as presses.
  if (qobject_cast<QScrollBar*>(widget)) return false;
  // So are the page tabs' clicks, which reach it as the tab's press.
  if ((widget == tabBar_ || takesPointer(widget)) && isMouse(event)) {
    if (widget == tabBar_ || event->type() == QEvent::MouseButtonPress) lastInput_ = Input::Pointer;
    return false;
  }
  // A table's rows are the toolkit's: a click names the row under it, and
  // the wheel scrolls the list itself.
  QTableWidget* table = tableOfViewport(widget);
  if (!table) return std::nullopt;
  if (event->type() == QEvent::Wheel) return false;
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick)
    return event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove;
  const QModelIndex index = table->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
  if (index.isValid()) {
    input_.chooseRow(id_, table->property(kViewProperty).toULongLong(),
                     static_cast<std::size_t>(index.row()));
  }
  return true;
}

bool RenderedWindowWidget::dragOrDrop(QWidget* widget, QDropEvent* drop) {
  // Only files are offered to the models.
  if (widget != this) return false;
  const auto urls = drop->mimeData()->urls();
  if (drop->type() != QEvent::Drop) {
    if (std::none_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); }))
      return false;
    drop->acceptProposedAction();
    return true;
  }
  std::vector<std::string> paths;
  for (const QUrl& url : urls)
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  if (paths.empty()) return false;
  drop->acceptProposedAction();
  input_.dropFiles(id_, inWindow(this, drop->position()), std::move(paths));
  return true;
}

bool RenderedWindowWidget::mouseInput(QWidget* widget, QEvent* event) {
  // A selectable label selects with the mouse and offers Copy itself.
  auto* label = qobject_cast<QLabel*>(widget);
  const bool showsOwnPress = label && label->textInteractionFlags() != Qt::NoTextInteraction;
  if (event->type() == QEvent::MouseMove) return !showsOwnPress;
  auto* mouse = static_cast<QMouseEvent*>(event);
  if (mouse->button() != Qt::LeftButton) return !showsOwnPress;
  Point at = inWindow(widget, mouse->position());
  lastInput_ = Input::Pointer;
  if (event->type() == QEvent::MouseButtonRelease) {
    input_.mouseUp(id_, at);
  } else {
    input_.mouseDown(id_, at);
  }
  return !showsOwnPress;
}

bool RenderedWindowWidget::wheelInput(QWidget* widget, QWheelEvent* wheel) {
  // A spin box or combo box with the keyboard focus steps with the wheel.
  QWidget* control =
      dynamic_cast<NumberBox*>(widget->parentWidget()) ? widget->parentWidget() : widget;
  if ((dynamic_cast<NumberBox*>(control) || qobject_cast<QComboBox*>(control)) &&
      control->hasFocus())
    return false;
  // One notch (120) scrolls three lines of about 13 points.
  double delta = wheel->pixelDelta().isNull() ? -wheel->angleDelta().y() / 120.0 * 40
                                              : -wheel->pixelDelta().y();
  input_.scrollWheel(id_, inWindow(widget, wheel->position()), delta);
  return true;
}

bool RenderedWindowWidget::keyInput(QWidget* widget, QKeyEvent* key) {
  if (auto toolkits = dialogKey(widget, key)) return *toolkits;
  if ((qobject_cast<QDateTimeEdit*>(widget) || qobject_cast<QComboBox*>(widget)) &&
      editorKeepsKey(key->key()))
    return false;
  if (dynamic_cast<NumberBox*>(widget) && spinBoxKeepsKey(key->key())) return false;
  if (auto model = modelKeyEvent(key->key(), key->modifiers(), key->text())) {
    lastInput_ = Input::Keyboard;
    input_.keyDown(id_, *model);
  }
  return true;
}

Point RenderedWindowWidget::inWindow(QWidget* widget, QPointF position) const {
  QPointF p = widget == this ? position : widget->mapTo(this, position);
  return Point{p.x(), p.y()};
}

}  // namespace vigilix::platform
