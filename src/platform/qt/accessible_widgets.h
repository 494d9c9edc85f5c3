#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "platform/ui/rendered_window.h"

class QTableWidget;
class QWidget;

namespace vigilix::platform {

// Shows the part of `widget` that `view.clip` leaves (all of it without one);
// a view scrolled wholly out of sight shows none of itself yet stays in the
// window, where assistive technology reads it and acts on it as on any other.
void showClippedPart(QWidget* widget, const RenderedView& view);

// Puts `widgets` (each a child of `window` or of a child of it) in this order
// among the window's children, so that assistive technology, which reads
// children in their order, reads them as the model lists them, whenever each
// was made. The order is also the stacking order, back to front, as the
// models' views are.
void orderChildren(QWidget* window, const std::vector<QWidget*>& widgets);

// Calls `chosen` with the row when `table`'s selection changes other than by
// the renderer (assistive technology selects a row through the table), while
// `renderingNow` is false, so that the model hears of every road to a row.
void reportRowsSelected(QTableWidget* table, std::function<bool()> renderingNow,
                        std::function<void(std::size_t)> chosen);

}  // namespace vigilix::platform
