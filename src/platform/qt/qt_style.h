#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <string>

#include "platform/ui/color.h"
#include "platform/ui/font.h"

namespace vigilix::platform {

// Text reads at this contrast or more against its background (WCAG's AA).
inline constexpr double kMinimumTextContrast = 4.5;

// The model's symbolic colours as `palette` paints them, so that windows
// follow the desktop's light or dark scheme. Fills keep the model's alpha.
QColor qtColor(const Color& color, const QPalette& palette);
// A text colour on `background` of `palette`: the named colour, brought
// toward the palette's text colour as far as it takes to read at
// kMinimumTextContrast. Opaque, as a caption's text must be.
QColor qtTextColor(const Color& color, const QPalette& palette,
                   QPalette::ColorRole background = QPalette::Window);
// WCAG's contrast ratio of two opaque colours, 1 to 21.
double contrastRatio(const QColor& a, const QColor& b);
// The desktop's font for the model font's role, in its weight: body text in
// the desktop's general font, a menu in its menu font, the other roles in
// proportion to the body, monospaced text in its fixed-width face.
QFont qtFont(const Font& font);
// The locale the windows' times and dates are shown in: the interface's
// language (English) with the desktop's region, as the models' own texts
// are formatted, so that a window has one language and one clock.
QLocale interfaceLocale();

inline QString qtString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
// The position in `text` as UTF-16 units, for a byte offset into its UTF-8.
int qtPosition(const std::string& text, std::size_t byteOffset);

}  // namespace vigilix::platform
