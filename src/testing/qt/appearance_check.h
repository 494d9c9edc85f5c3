#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTest>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/qt/qt_style.h"
#include "testing/qt/layout_check.h"

namespace vigilix::testing {

// What a person would see wrong in a window's colours and focus, read from
// the pixels Qt paints: text too faint to read against what is behind it, a
// control that looks the same with the keyboard's focus as without.

// A dark scheme as the desktops' dark themes give it (Adwaita-Dark's colours):
// light text on dark grey.
inline QPalette darkPalette() {
  QPalette dark;
  const QColor window(0x35, 0x35, 0x35), base(0x2a, 0x2a, 0x2a), text(0xee, 0xee, 0xee);
  for (auto [role, color] : std::initializer_list<std::pair<QPalette::ColorRole, QColor>>{
           {QPalette::Window, window},
           {QPalette::WindowText, text},
           {QPalette::Base, base},
           {QPalette::AlternateBase, QColor(0x42, 0x42, 0x42)},
           {QPalette::Text, text},
           {QPalette::Button, window},
           {QPalette::ButtonText, text},
           {QPalette::Light, QColor(0x50, 0x50, 0x50)},
           {QPalette::Midlight, QColor(0x45, 0x45, 0x45)},
           {QPalette::Mid, QColor(0x60, 0x60, 0x60)},
           {QPalette::Dark, QColor(0x20, 0x20, 0x20)},
           {QPalette::Shadow, QColor(0x10, 0x10, 0x10)},
           {QPalette::Highlight, QColor(0x15, 0x53, 0x9e)},
           {QPalette::HighlightedText, Qt::white},
           {QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0)},
           {QPalette::ToolTipBase, window},
           {QPalette::ToolTipText, text}}) {
    dark.setColor(role, color);
  }
  dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
  dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
  dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
  return dark;
}

// The palettes windows are checked in, each named.
inline std::vector<std::pair<std::string, QPalette>> checkedPalettes() {
  return {{"light", QApplication::style()->standardPalette()}, {"dark", darkPalette()}};
}

// The part of `shot` (of `window`) that `widget` covers, in device pixels.
inline QImage partOf(const QImage& shot, const QWidget* window, const QWidget* widget) {
  const double ratio = shot.devicePixelRatio();
  const QRect r(widget->mapTo(window, QPoint(0, 0)), widget->size());
  return shot.copy(QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toRect());
}

// The contrast of the most legible ink in `image` against its commonest
// colour, which is what the ink stands on.
inline double inkContrast(const QImage& image) {
  std::map<QRgb, int> counts;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xff000000];
  if (counts.empty()) return 21;
  QRgb ground = counts.begin()->first;
  for (const auto& [color, count] : counts)
    if (count > counts[ground]) ground = color;
  double best = 1;
  for (const auto& [color, count] : counts)
    best = std::max(best, platform::contrastRatio(QColor(color), QColor(ground)));
  return best;
}

// The contrast of the faintest line of text in `image`: each run of rows
// holding ink (beyond what a frame's or a gradient's shading reaches) is a
// line, read by its most legible ink.
inline double faintestLineContrast(const QImage& image) {
  constexpr double kInk = 1.5;
  double faintest = 21;
  double line = 0;  // the current line's best, 0 between lines
  for (int y = 0; y <= image.height(); ++y) {
    const double row = y < image.height() ? inkContrast(image.copy(0, y, image.width(), 1)) : 1;
    if (row >= kInk) {
      line = std::max(line, row);
    } else if (line > 0) {
      faintest = std::min(faintest, line);
      line = 0;
    }
  }
  return faintest;
}

// Enabled widgets showing text whose ink reads below 4.5:1 on what is behind
// it (disabled controls are exempt, as WCAG has it).
inline std::vector<std::string> contrastFaults(QWidget* window) {
  const QImage shot = window->grab().toImage();
  std::vector<std::string> faults;
  for (const QWidget* widget : shownChildren(window)) {
    // A focused field shows its selection in the desktop's highlight colours.
    if (!widget->isEnabled() || !widget->mask().isEmpty() || window->focusWidget() == widget)
      continue;
    const auto* label = qobject_cast<const QLabel*>(widget);
    if (label && label->text().isEmpty()) continue;  // an image
    if (textOf(widget).empty() && !widget->accessibleName().size()) continue;
    // Each line inside a button's frame, which may hold a caption under its title.
    const QImage part = partOf(shot, window, widget);
    double contrast = inkContrast(part);
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
      QStyleOptionButton option;
      option.initFrom(button);
      // Inside the frame and its shading, which the style's contents rectangle may hold.
      const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
      const QRect inside = button->style()
                               ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                               .adjusted(frame, frame, -frame, -frame);
      const double ratio = shot.devicePixelRatio();
      contrast = std::min(
          contrast,
          faintestLineContrast(part.copy(
              QRectF(QPointF(inside.topLeft()) * ratio, QSizeF(inside.size()) * ratio).toRect())));
    }
    if (contrast < platform::kMinimumTextContrast) {
      faults.push_back(describe(widget) + " reads at " + std::to_string(contrast).substr(0, 4) +
                       ":1");
    }
  }
  return faults;
}

// The widgets that take the keyboard's focus by Tab, each reached by the
// window's own Tab (`tab` presses it and answers the focused widget), that
// look the same focused as not.
inline std::vector<std::string> focusFaults(QWidget* window, std::size_t presses,
                                            const std::function<QWidget*()>& tab) {
  std::vector<std::string> faults;
  for (std::size_t i = 0; i < presses; ++i) {
    QWidget* focused = tab();
    if (!focused || focused->focusPolicy() == Qt::NoFocus || !focused->mask().isEmpty()) continue;
    const QImage with = partOf(window->grab().toImage(), window, focused);
    focused->clearFocus();
    const QImage without = partOf(window->grab().toImage(), window, focused);
    focused->setFocus(Qt::TabFocusReason);
    if (with == without) faults.push_back(describe(focused) + " shows no focus");
  }
  return faults;
}

}  // namespace vigilix::testing
