#pragma once

// What the files of the rendered window share: conversions between the
// model's values and the toolkit's, and the marks the widgets carry.

#include <QLineEdit>
#include <QRect>
#include <cmath>

#include "platform/qt/qt_style.h"
#include "platform/ui/geometry.h"
#include "platform/ui/rendered_window.h"

namespace vigilix::platform {

inline QRect rounded(const Rect& rect) {
  return QRect(
      static_cast<int>(std::lround(rect.minX())), static_cast<int>(std::lround(rect.minY())),
      static_cast<int>(std::lround(rect.width())), static_cast<int>(std::lround(rect.height())));
}

// Qt tells assistive technology of every name set, changed or not; a window is shown again at
// every move of the focus, so a name is set only when it changes.
inline void nameAccessibly(QWidget* widget, const QString& name) {
  if (widget->accessibleName() != name) widget->setAccessibleName(name);
}

// The model's selection in the line of a field it is editing.
inline void showModelSelection(QLineEdit* line, const RenderedView& view) {
  if (!view.focused) return;
  const int start = qtPosition(view.text, view.selectionStart);
  const int end = qtPosition(view.text, view.selectionStart + view.selectionLength);
  line->setSelection(start, end - start);
}

// The model view a table shows, kept on the table for its viewport's clicks.
inline constexpr const char* kViewProperty = "vigilixView";
// Whether the model names the push button its window's default one.
inline constexpr const char* kModelDefaultProperty = "vigilixDefault";
// A control's focus proxy, watched only for the focus coming into it.
inline constexpr const char* kFocusOnlyProperty = "vigilixFocusOnly";

}  // namespace vigilix::platform
