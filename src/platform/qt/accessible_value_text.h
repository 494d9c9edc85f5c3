#pragma once

#include <QAccessibleInterface>

namespace vigilix::platform {

// What a control shows as its state ("Added", "Installed", "Ctrl+Alt+K", a
// combo box's chosen item) as read-only text: the desktop's accessibility
// bridge carries a value of words only through a text interface. A control's
// accessible class that takes it brings in `using AccessibleValueText::text;`
// beside its own text by kind.
class AccessibleValueText : public QAccessibleTextInterface {
 public:
  virtual QString valueText() const = 0;

  void selection(int, int* start, int* end) const override { *start = *end = 0; }
  int selectionCount() const override { return 0; }
  void addSelection(int, int) override {}
  void removeSelection(int) override {}
  void setSelection(int, int, int) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int) override {}
  QString text(int start, int end) const override {
    const QString all = valueText();
    if (end < 0 || end > all.size()) end = static_cast<int>(all.size());
    return start < 0 || start >= end ? QString() : all.mid(start, end - start);
  }
  int characterCount() const override { return static_cast<int>(valueText().size()); }
  QRect characterRect(int) const override { return {}; }
  int offsetAtPoint(const QPoint&) const override { return -1; }
  void scrollToSubstring(int, int) override {}
  QString attributes(int offset, int* start, int* end) const override {
    *start = *end = offset;
    return {};
  }
};

}  // namespace vigilix::platform
