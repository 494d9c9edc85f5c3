#include "platform/qt/card_button.h"

#include <QStyleOptionButton>
#include <QStylePainter>

#include "platform/qt/qt_style.h"

namespace vigilix::platform {

namespace {

constexpr int kLineSpacing = 4;
constexpr int kFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;

}  // namespace

CardButton::CardButton(QWidget* parent) : QPushButton(parent) {
  QSizePolicy policy = sizePolicy();
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

void CardButton::setCard(const QString& caption, const QString& value) {
  if (caption == caption_ && value == value_) return;
  caption_ = caption;
  value_ = value;
  updateGeometry();
  update();
}

std::vector<CardButton::Line> CardButton::lines() const {
  const QFont small = qtFont(Font::caption());
  std::vector<Line> lines{{text(), font(), false}, {caption_, small, true}};
  if (!value_.isEmpty()) lines.push_back({QStringLiteral("\u2713 ") + value_, small, true});
  return lines;
}

int CardButton::padding() const {
  QStyleOptionButton option;
  initStyleOption(&option);
  return style()->pixelMetric(QStyle::PM_ButtonMargin, &option, this) +
         style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
}

std::vector<QRect> CardButton::lineRects(int width) const {
  std::vector<QRect> rects;
  const int pad = padding();
  int top = pad;
  for (const Line& line : lines()) {
    const QRect bounds =
        QFontMetrics(line.font).boundingRect(QRect(pad, top, width, 1 << 16), kFlags, line.text);
    rects.emplace_back(pad, top, width, bounds.height());
    top += bounds.height() + kLineSpacing;
  }
  return rects;
}

QSize CardButton::sizeHint() const {
  int widest = 0;
  for (const Line& line : lines())
    widest =
        std::max(widest, QFontMetrics(line.font).size(Qt::TextShowMnemonic, line.text).width());
  const int width = widest + 2 * padding();
  return {width, heightForWidth(width)};
}

QSize CardButton::minimumSizeHint() const {
  const int width = fontMetrics().size(Qt::TextShowMnemonic, text()).width() + 2 * padding();
  return {width, heightForWidth(width)};
}

int CardButton::heightForWidth(int width) const {
  const auto rects = lineRects(std::max(1, width - 2 * padding()));
  return rects.back().bottom() + 1 + padding();
}

void CardButton::paintEvent(QPaintEvent*) {
  QStylePainter painter(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  // The style's frame, press and focus without its centred title.
  option.text.clear();
  painter.drawControl(QStyle::CE_PushButton, option);
  int flags = kFlags;
  if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
    flags |= Qt::TextHideMnemonic;
  // Read against the lighter end of the shading a style gives the face.
  QPalette face = palette();
  const QColor light = face.color(QPalette::Light);
  if (light.lightnessF() > face.color(QPalette::Button).lightnessF())
    face.setColor(QPalette::Button, light);
  const QColor secondary = qtTextColor(Color::secondaryLabel(), face, QPalette::Button);
  const auto shown = lines();
  const auto rects = lineRects(width() - 2 * padding());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    painter.setFont(shown[i].font);
    painter.setPen(shown[i].secondary
                       ? secondary
                       : palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                         QPalette::ButtonText));
    painter.drawText(rects[i], flags, shown[i].text);
  }
}

}  // namespace vigilix::platform
