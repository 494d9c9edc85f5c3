#include "platform/qt/accessible_widgets.h"

#include <QTableWidget>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace vigilix::platform {

void showClippedPart(QWidget* widget, const RenderedView& view) {
  if (!view.clip) {
    widget->clearMask();
    return;
  }
  const Rect& clip = *view.clip;
  if (clip.width() <= 0 || clip.height() <= 0) {
    // An empty region would clear the mask: one point outside the widget shows nothing of it.
    widget->setMask(QRegion(-1, -1, 1, 1));
    return;
  }
  widget->setMask(QRegion(static_cast<int>(std::lround(clip.minX() - view.frame.minX())),
                          static_cast<int>(std::lround(clip.minY() - view.frame.minY())),
                          static_cast<int>(std::lround(clip.width())),
                          static_cast<int>(std::lround(clip.height()))));
}

void orderChildren(QWidget* window, const std::vector<QWidget*>& widgets) {
  std::vector<QWidget*> wanted;
  for (QWidget* widget : widgets) {
    // A widget held by a box of the window's (an alert's buttons) goes where the box goes.
    while (widget && widget->parentWidget() != window) widget = widget->parentWidget();
    if (widget && std::ranges::find(wanted, widget) == wanted.end()) wanted.push_back(widget);
  }
  std::vector<QWidget*> present;
  for (QObject* child : window->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && std::ranges::find(wanted, widget) != wanted.end()) present.push_back(widget);
  }
  if (present == wanted) return;
  for (QWidget* widget : wanted) widget->raise();
}

void reportRowsSelected(QTableWidget* table, std::function<bool()> renderingNow,
                        std::function<void(std::size_t)> chosen) {
  QObject::connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, table,
                   [table, renderingNow = std::move(renderingNow), chosen = std::move(chosen)] {
                     if (renderingNow()) return;
                     const QModelIndexList rows = table->selectionModel()->selectedRows();
                     if (!rows.isEmpty()) chosen(static_cast<std::size_t>(rows.first().row()));
                   });
}

}  // namespace vigilix::platform
