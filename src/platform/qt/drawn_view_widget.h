#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QTabBar>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/ui/accessibility.h"
#include "platform/ui/drawing.h"

namespace vigilix::platform {

// A custom-drawn model view: replays the commands the view recorded, in the
// view's own coordinates (y up unless flipped).
class DrawnViewWidget : public QWidget {
  // A class name of its own, by which Qt asks for its accessible interface.
  Q_OBJECT

 public:
  explicit DrawnViewWidget(QWidget* parent) : QWidget(parent) {}

  void setDrawing(std::vector<DrawCommand> commands, bool flipped);
  // What a screen reader is told the view is (a recorder drawn as a button
  // reads as a button).
  void setAccessibilityRole(AccessibilityRole role) { role_ = role; }
  AccessibilityRole accessibilityRole() const { return role_; }
  // What a screen reader reads as the view's value (a row's status).
  void setAccessibleValue(const QString& value) { value_ = value; }
  const QString& accessibleValue() const { return value_; }
  // What assistive technology's press does.
  void setPress(std::function<void()> press) { press_ = std::move(press); }
  void press() const {
    if (press_) press_();
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  // A view that reads as a button shows the keyboard focus as the style's
  // buttons do.
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void paintFocus(QPainter& painter);

  std::vector<DrawCommand> commands_;
  bool flipped_ = false;
  AccessibilityRole role_ = AccessibilityRole::Unknown;
  std::function<void()> press_;
  QString value_;
};

// A section's title: assistive technology reads it as a heading, by which
// its users move from section to section.
// A line of words that may describe a control: tied to it as its label-for,
// never as the control's label, so that a screen reader reads the control by
// its own name and the line with it, not among the window's loose words.
class CaptionLabel : public QLabel {
  // A class name of its own, by which Qt asks for its accessible interface.
  Q_OBJECT

 public:
  explicit CaptionLabel(QWidget* parent) : QLabel(parent) {}
  QWidget* describes() const { return describes_; }
  void setDescribes(QWidget* control) { describes_ = control; }

 private:
  QPointer<QWidget> describes_;
};

class HeadingLabel : public QLabel {
  // A class name of its own, by which Qt asks for its accessible interface.
  Q_OBJECT

 public:
  explicit HeadingLabel(QWidget* parent) : QLabel(parent) {}
};

// The window's page tabs. Assistive technology reads them as a page tab
// list whose selected tab has the focus only while the bar has it.
class PageTabBar : public QTabBar {
  // A class name of its own, by which Qt asks for its accessible interface.
  Q_OBJECT

 public:
  explicit PageTabBar(QWidget* parent) : QTabBar(parent) {}
};

// A combo box that assistive technology knows by its label, as every other
// control, with its chosen item as its value (Qt names a combo box on Linux
// by its chosen item).
class ChoiceBox : public QComboBox {
  // A class name of its own, by which Qt asks for its accessible interface.
  Q_OBJECT

 public:
  explicit ChoiceBox(QWidget* parent) : QComboBox(parent) {}
};

// Gives drawn views their model role, value and press, headings and combo
// boxes theirs, in Qt's accessibility tree; installed once with the renderer.
void installRendererAccessibility();

}  // namespace vigilix::platform
