#include "platform/qt/qt_style.h"

#include <QApplication>
#include <QFontDatabase>
#include <algorithm>
#include <cmath>

namespace vigilix::platform {

namespace {

// `from` moved toward `to` by `share` (0 to 1).
QColor mixed(const QColor& from, const QColor& to, double share) {
  auto part = [share](double a, double b) { return a + (b - a) * share; };
  return QColor::fromRgbF(static_cast<float>(part(from.redF(), to.redF())),
                          static_cast<float>(part(from.greenF(), to.greenF())),
                          static_cast<float>(part(from.blueF(), to.blueF())));
}

double relativeLuminance(const QColor& color) {
  auto linear = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) +
         0.0722 * linear(color.blueF());
}

// How much of the background shows through each kind of text, before the
// contrast floor: captions recede, the fainter hints more.
double textFade(Color::Name name) {
  switch (name) {
    case Color::Name::SecondaryLabel:
      return 0.35;
    case Color::Name::TertiaryLabel:
      return 0.5;
    default:
      return 0;
  }
}

// The fixed hues the models name, tuned for neither scheme.
std::optional<QColor> fixedHue(Color::Name name) {
  switch (name) {
    case Color::Name::SystemGreen:
      return QColor(52, 199, 89);
    case Color::Name::SystemOrange:
      return QColor(255, 149, 0);
    case Color::Name::SystemRed:
      return QColor(255, 59, 48);
    case Color::Name::White:
      return QColor(255, 255, 255);
    case Color::Name::Black:
    case Color::Name::Clear:
      return QColor(0, 0, 0);
    default:
      return std::nullopt;
  }
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor qtColor(const Color& color, const QPalette& palette) {
  QColor base;
  if (auto hue = fixedHue(color.name())) {
    base = *hue;
  } else {
    switch (color.name()) {
      case Color::Name::ControlBackground:
        base = palette.color(QPalette::Base);
        break;
      case Color::Name::Separator:
        // The model's separator is faint text; the palette has a line of its own.
        base = palette.color(QPalette::Mid);
        base.setAlphaF(1);
        return base;
      default:
        base = qtTextColor(color, palette);
        break;
    }
  }
  base.setAlphaF(static_cast<float>(std::clamp(color.alphaComponent(), 0.0, 1.0)));
  return base;
}

QColor qtTextColor(const Color& color, const QPalette& palette, QPalette::ColorRole background) {
  const QColor ground = palette.color(background);
  const QColor text = palette.color(background == QPalette::Base     ? QPalette::Text
                                    : background == QPalette::Button ? QPalette::ButtonText
                                                                     : QPalette::WindowText);
  const QColor wanted =
      fixedHue(color.name()).value_or(mixed(text, ground, textFade(color.name())));
  // The first step toward the text colour that reads; the text colour itself
  // when even that does not (a palette of its own making).
  constexpr int kSteps = 20;
  for (int step = 0; step <= kSteps; ++step) {
    const QColor tried = mixed(wanted, text, static_cast<double>(step) / kSteps);
    // A hair above the floor, so that rounding to whole channels keeps it.
    if (contrastRatio(tried, ground) >= kMinimumTextContrast + 0.05) return tried;
  }
  return text;
}

QFont qtFont(const Font& font) {
  // The desktop's fonts (a platform theme's settings) give body text and
  // menus; the other roles stand in the model's proportion to the body, so
  // that every role grows with it, in points, which follow the screen's
  // resolution.
  const bool menu = font.role() == Font::Role::Menu;
  QFont out = menu ? QApplication::font("QMenu") : QApplication::font();
  const double scale = menu ? 1 : font.nominalSize() / Font::body().nominalSize();
  if (font.spacing() == Font::Spacing::Monospaced) {
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (out.pointSizeF() > 0)
      fixed.setPointSizeF(out.pointSizeF());
    else
      fixed.setPixelSize(out.pixelSize());
    out = fixed;
  }
  // A theme may give its font in pixels.
  if (out.pointSizeF() > 0)
    out.setPointSizeF(std::max(1.0, out.pointSizeF() * scale));
  else if (out.pixelSize() > 0)
    out.setPixelSize(std::max(1, static_cast<int>(std::lround(out.pixelSize() * scale))));
  switch (font.weight()) {
    case Font::Weight::Regular:
      out.setWeight(QFont::Normal);
      break;
    case Font::Weight::Medium:
      out.setWeight(QFont::Medium);
      break;
    case Font::Weight::Semibold:
      out.setWeight(QFont::DemiBold);
      break;
    case Font::Weight::Bold:
      out.setWeight(QFont::Bold);
      break;
  }
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
  // Before 6.7 Qt cannot ask for them, and the face's own digits stand.
  if (font.spacing() == Font::Spacing::MonospacedDigits) out.setFeature("tnum", 1);
#endif
  return out;
}

QLocale interfaceLocale() { return QLocale(QLocale::English, QLocale::system().territory()); }

int qtPosition(const std::string& text, std::size_t byteOffset) {
  return static_cast<int>(qtString(text.substr(0, std::min(byteOffset, text.size()))).size());
}

}  // namespace vigilix::platform
