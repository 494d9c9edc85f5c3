// Drawn views, and the page tabs' bar a tab group is shown as.
#include <QTabBar>

#include "platform/qt/drawn_view_widget.h"
#include "platform/qt/qt_style.h"
#include "platform/qt/rendered_window_widget.h"

namespace vigilix::platform {

QWidget* RenderedWindowWidget::makeDrawn(const RenderedView& view) {
  if (view.role == AccessibilityRole::TabGroup) {
    // The window's pages turn with the desktop's own tab bar, whose tabs
    // keep their place and width whichever is selected.
    tabBar_ = new PageTabBar(this);
    tabBar_->setExpanding(false);
    tabBar_->setDrawBase(true);
    connect(tabBar_, &QTabBar::currentChanged, tabBar_, [this](int index) {
      if (applying_ || index < 0 || static_cast<std::size_t>(index) >= tabViews_.size()) return;
      input_.press(id_, tabViews_[static_cast<std::size_t>(index)]);
      showChosenTab();
    });
    return tabBar_;
  }
  // Before anything asks for its accessible interface, which keeps the role.
  auto* drawn = new DrawnViewWidget(this);
  drawn->setAccessibilityRole(view.role);
  drawn->setPress([this, id = view.id] { input_.press(id_, id); });
  // A group only names what it holds, which takes the pointer.
  if (view.role == AccessibilityRole::Group) {
    drawn->setAttribute(Qt::WA_TransparentForMouseEvents);
    drawn->lower();
  }
  return drawn;
}

void RenderedWindowWidget::updateDrawn(QWidget* widget, const RenderedView& view) {
  if (widget == tabBar_) return;
  static_cast<DrawnViewWidget*>(widget)->setDrawing(view.drawing, view.flipped);
  static_cast<DrawnViewWidget*>(widget)->setAccessibleValue(qtString(view.accessibilityValue));
}

}  // namespace vigilix::platform
