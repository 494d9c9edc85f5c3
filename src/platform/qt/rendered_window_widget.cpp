#include "platform/qt/rendered_window_widget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableWidget>
#include <QThread>
#include <cmath>
#include <set>

#include "platform/qt/accessible_widgets.h"
#include "platform/qt/number_box.h"
#include "platform/qt/qt_style.h"
#include "platform/qt/rendered_window_parts.h"
#include "platform/qt/window_flags.h"
#include "platform/runloop/main_thread_check.h"

namespace vigilix::platform {

RenderedWindowWidget::RenderedWindowWidget(WindowInput& input, std::uint64_t id, QWidget* parent,
                                           std::function<void(QWidget*)> discard)
    : QDialog(parent), input_(input), id_(id), discard_(std::move(discard)) {
  installEventFilter(this);
  setAcceptDrops(true);
}

QWidget* RenderedWindowWidget::widgetFor(std::uint64_t view) const {
  VIGILIX_DCHECK_MAIN_THREAD_AS(thread() == QThread::currentThread());
  auto it = children_.find(view);
  return it == children_.end() ? nullptr : it->second.widget;
}

void RenderedWindowWidget::apply(const RenderedWindow& window) {
  VIGILIX_DCHECK_MAIN_THREAD_AS(thread() == QThread::currentThread());
  applying_ = true;
  // A window without a title of its own (an alert, most sheets) is the
  // application's, as the desktop's title bars and window lists say.
  // A window of its own also says whose it is ("General — Vigilix").
  const QString application = QCoreApplication::applicationName();
  QString title = window.title.empty() ? application : qtString(window.title);
  if (window.kind == RenderedWindow::Kind::Panel && !title.contains(application))
    title += QStringLiteral(" \u2014 ") + application;
  setWindowTitle(title);
  if (accessibleDescription() != qtString(window.description))
    setAccessibleDescription(qtString(window.description));
  resizable_ = window.resizable;
  if (resizable_) {
    setMinimumSize(static_cast<int>(std::lround(window.minContentSize.width)),
                   static_cast<int>(std::lround(window.minContentSize.height)));
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  }
  resizeTo(QSize(static_cast<int>(std::lround(window.contentSize.width)),
                 static_cast<int>(std::lround(window.contentSize.height))),
           window.animateResize);
  Qt::WindowFlags flags = windowFlagsFor(window);
  // Setting flags hides a shown window: only when they change.
  if (flags != flags_) setWindowFlags(flags_ = flags);

  std::map<std::uint64_t, Child> previous = std::exchange(children_, {});
  QWidget* focus = nullptr;
  std::uint64_t focusView = 0;
  std::vector<GroupFrame> frames;
  for (const RenderedView& view : window.views) {
    if (view.groupFrame) {
      frames.push_back({rounded(view.frame), rounded(view.clip.value_or(view.frame))});
      continue;
    }
    auto it = previous.find(view.id);
    QWidget* widget = nullptr;
    if (it != previous.end() && it->second.view.kind == view.kind &&
        it->second.view.caption.empty() == view.caption.empty()) {
      widget = it->second.widget;
      if (!(it->second.view == view)) update(widget, view);
      previous.erase(it);
    } else {
      widget = make(view);
      update(widget, view);
      widget->show();
      focusChain_.clear();
    }
    children_.emplace(view.id, Child{view, widget});
    if (view.focused) {
      focus = widget;
      focusView = view.id;
    }
  }
  // The page tabs share their bar's widget, which goes only with the last of them.
  std::set<QWidget*> kept;
  for (const auto& [id, child] : children_) kept.insert(child.widget);
  if (tabBar_ && !kept.contains(tabBar_)) {
    tabBar_ = nullptr;
    tabViews_.clear();
  }
  for (auto& [id, gone] : previous) {
    if (gone.view.role == AccessibilityRole::Tab) std::erase(tabViews_, id);
    if (kept.insert(gone.widget).second) {
      discard_(gone.widget);
      focusChain_.clear();
    }
  }
  if (frames != groupFrames_) {
    groupFrames_ = std::move(frames);
    QWidget::update();
  }
  std::vector<QWidget*> order;
  for (const RenderedView& view : window.views)
    if (!view.groupFrame) order.push_back(children_.at(view.id).widget);
  orderChildren(this, order);
  assignMnemonics(window);
  settleDefaultButtons(window);
  describeControls(window);
  if (window.kind == RenderedWindow::Kind::Alert) arrangeAlertButtons(window);
  chainFocus(window);
  // An alert opens on its default button, wherever the desktop's order puts
  // it, unless the model says otherwise: Return answers it, Tab reaches the others.
  if (!focus && !focusWidget() && window.kind == RenderedWindow::Kind::Alert)
    for (const RenderedView& view : window.views)
      if (view.isDefault && view.kind == RenderedView::Kind::Button)
        children_.at(view.id).widget->setFocus(Qt::OtherFocusReason);
  showModelFocus(focus, focusView);
  applying_ = false;
  // The toolkit moved the focus on from a control that went or was hidden:
  // the model hears it once this rendering is over.
  if (focusStop(focusWidget()) != focusView_) followFocusLater(Qt::OtherFocusReason);
}

void RenderedWindowWidget::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  // Painted by the window rather than made widgets: a group's frame is
  // nothing a person or assistive technology acts on.
  // The style's group box frames a title too; the palette's frame colour,
  // as the style draws its own frames, outlines a group without one.
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette().color(QPalette::Mid), 1));
  painter.setBrush(Qt::NoBrush);
  for (const GroupFrame& group : groupFrames_) {
    painter.setClipRect(group.shown);
    painter.drawRoundedRect(QRectF(group.frame).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
  }
}

QWidget* RenderedWindowWidget::make(const RenderedView& view) {
  QWidget* widget = nullptr;
  switch (view.kind) {
    case RenderedView::Kind::Button:
      // A page tab shares its bar's widget, which watches itself already.
      if (view.role == AccessibilityRole::Tab && tabBar_) return makeTab(view);
      widget = makeButton(view);
      break;
    case RenderedView::Kind::CheckBox:
      widget = makeCheckBox(view);
      break;
    case RenderedView::Kind::TextField:
    case RenderedView::Kind::Label:
    case RenderedView::Kind::TextBlock:
    case RenderedView::Kind::Image:
      widget = makeText(view);
      break;
    case RenderedView::Kind::NumberField:
      widget = makeNumberField(view);
      break;
    case RenderedView::Kind::PopUpButton:
      widget = makePopUp(view);
      break;
    case RenderedView::Kind::DatePicker:
      widget = makeDatePicker(view);
      break;
    case RenderedView::Kind::Table:
      widget = makeTable(view);
      break;
    case RenderedView::Kind::ScrollBar:
      widget = makeScrollBar(view);
      break;
    case RenderedView::Kind::Drawn:
      widget = makeDrawn(view);
      break;
  }
  widget->installEventFilter(this);
  // The focus goes into a spin box's or date editor's own line.
  QWidget* proxy = widget->focusProxy();
  if (proxy && !dynamic_cast<NumberBox*>(widget)) {
    proxy->setProperty(kFocusOnlyProperty, true);
    proxy->installEventFilter(this);
  }
  return widget;
}

void RenderedWindowWidget::update(QWidget* widget, const RenderedView& view) {
  if (view.role == AccessibilityRole::Tab && widget == tabBar_) {
    updateTab(view);
    return;
  }
  // A button in the alert's button box is where the box puts it.
  if (widget->parentWidget() == this) widget->setGeometry(rounded(view.frame));
  showClippedPart(widget, view);
  widget->setEnabled(view.enabled);
  // A block of text keeps its fixed-width font: set anew, its lines would be
  // laid out again only as they are scrolled to.
  if (view.kind != RenderedView::Kind::TextBlock) widget->setFont(qtFont(view.font));
  const QString label = qtString(view.accessibilityLabel);
  if (view.kind == RenderedView::Kind::Button || view.kind == RenderedView::Kind::CheckBox) {
    nameButton(widget, view);
  } else if (!label.isEmpty()) {
    nameAccessibly(widget, label);
  }
  switch (view.kind) {
    case RenderedView::Kind::Button:
    case RenderedView::Kind::CheckBox:
    case RenderedView::Kind::TextField:
    case RenderedView::Kind::PopUpButton:
    case RenderedView::Kind::Table:
    case RenderedView::Kind::Drawn:
      // The focus chain's stops are the model's; a spin box's or date
      // editor's line takes the focus for it.
      if (widget != tabBar_)
        widget->setFocusPolicy(view.acceptsFocus ? Qt::StrongFocus : Qt::NoFocus);
      break;
    default:
      break;
  }
  switch (view.kind) {
    case RenderedView::Kind::Button:
      updateButton(static_cast<QPushButton*>(widget), view);
      break;
    case RenderedView::Kind::CheckBox:
      static_cast<QCheckBox*>(widget)->setChecked(view.checked);
      break;
    case RenderedView::Kind::TextField:
      updateTextField(static_cast<QLineEdit*>(widget), view);
      break;
    case RenderedView::Kind::Label:
      updateLabel(static_cast<QLabel*>(widget), view);
      break;
    case RenderedView::Kind::TextBlock:
      updateTextBlock(widget, view);
      break;
    case RenderedView::Kind::Image:
      updateImage(static_cast<QLabel*>(widget), view);
      break;
    case RenderedView::Kind::NumberField:
      updateNumberField(widget, view);
      break;
    case RenderedView::Kind::PopUpButton:
      updatePopUp(static_cast<QComboBox*>(widget), view);
      break;
    case RenderedView::Kind::DatePicker:
      updateDatePicker(widget, view);
      break;
    case RenderedView::Kind::Drawn:
      updateDrawn(widget, view);
      break;
    case RenderedView::Kind::Table:
      updateTable(static_cast<QTableWidget*>(widget), view);
      break;
    case RenderedView::Kind::ScrollBar:
      updateScrollBar(static_cast<QScrollBar*>(widget), view);
      break;
  }
}

void RenderedWindowWidget::resizeTo(QSize size, bool animate) {
  askedSize_ = size;
  if (resize_ && resize_->state() == QAbstractAnimation::Running) {
    if (resize_->endValue().toSize() == size) return;
    resize_->stop();
  }
  if (!animate || !isVisible() || size == this->size()) {
    sizeTo(size);
    return;
  }
  if (!resize_) {
    resize_ = new QVariantAnimation(this);
    resize_->setDuration(150);
    resize_->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(resize_, &QVariantAnimation::valueChanged,
                     [this](const QVariant& value) { sizeTo(value.toSize()); });
  }
  resize_->setStartValue(this->size());
  resize_->setEndValue(size);
  resize_->start();
}

void RenderedWindowWidget::sizeTo(QSize size) {
  // A window the user may size keeps its bounds; the model's size is where it starts.
  if (resizable_) {
    resize(size);
  } else {
    setFixedSize(size);
  }
}

void RenderedWindowWidget::reportFrameChanges(std::optional<QPoint> asked) {
  VIGILIX_DCHECK_MAIN_THREAD_AS(thread() == QThread::currentThread());
  reportsFrame_ = true;
  frameOrigin_ = asked.value_or(frameGeometry().topLeft());
  frameSize_ = size();
  frameMayHaveChanged();
}

void RenderedWindowWidget::frameMayHaveChanged() {
  const QPoint origin = frameGeometry().topLeft();
  const bool moved = origin != frameOrigin_;
  // The toolkit tells of a window's changes after the fact: a size the model
  // asked for, also on the way there in an animation, is the model's own.
  const bool animating = resize_ && resize_->state() == QAbstractAnimation::Running;
  const bool resized = size() != frameSize_ && size() != askedSize_ && !animating;
  frameOrigin_ = origin;
  frameSize_ = size();
  if (!reportsFrame_ || !isVisible() || !(moved || resized)) return;
  const QSize content = resized ? size() : askedSize_;
  input_.frameChanged(
      id_, Point{static_cast<double>(origin.x()), static_cast<double>(origin.y())},
      Size{static_cast<double>(content.width()), static_cast<double>(content.height())});
}

void RenderedWindowWidget::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  // The window's own font is the desktop's, never set: it changed there.
  if (event->type() == QEvent::FontChange) {
    QMetaObject::invokeMethod(
        this, [this] { followDesktopFont(); }, Qt::QueuedConnection);
    return;
  }
  // The desktop's scheme or style changed (a theme change comes as the
  // latter): the labels' colours, read from the palette, and the style's
  // pictures follow it.
  if (event->type() != QEvent::PaletteChange && event->type() != QEvent::StyleChange) return;
  for (auto& [id, child] : children_) {
    if (child.view.kind == RenderedView::Kind::Label) {
      colourLabel(static_cast<QLabel*>(child.widget), child.view.textColor);
    } else if (child.view.kind == RenderedView::Kind::Image) {
      update(child.widget, child.view);
    }
  }
}

void RenderedWindowWidget::followDesktopFont() {
  // Each view's font stands in proportion to the desktop's; then the models
  // measure their texts again and lay the windows out anew.
  for (auto& [id, child] : children_)
    if (child.view.kind != RenderedView::Kind::TextBlock && child.widget != tabBar_)
      child.widget->setFont(qtFont(child.view.font));
  input_.fontsChanged();
}

std::uint64_t RenderedWindowWidget::viewOf(const QWidget* widget) const {
  for (const auto& [id, child] : children_)
    if (child.widget == widget) return id;
  return 0;
}

}  // namespace vigilix::platform
