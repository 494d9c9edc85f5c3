// Text follows the desktop's font: each role in its face and in proportion
// to its size, drawn whole, and what the models measure grows with it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontDatabase>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <ranges>
#include <string>

#include "platform/qt/drawn_view_widget.h"
#include "platform/qt/qt_style.h"
#include "platform/qt/qt_window_renderer.h"
#include "platform/ui/window_rendering.h"
#include "testing/qt/test_screen.h"

namespace vigilix::platform {
namespace {

TEST(DesktopFontTest, EveryRoleGrowsWithTheDesktopsFont) {
  testing::QtScreen screen;
  WindowRendering::prepare();
  const QFont before = QApplication::font();
  const QString fixedFace = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  struct Role {
    const char* name;
    Font font;
    double share;  // of the desktop's size
    QFont::Weight weight;
    bool fixedFace;
  };
  const Role roles[] = {
      {"body text is the desktop's", Font::body(), 1, QFont::Normal, false},
      {"a callout a little smaller", Font::callout(), 12.0 / 13, QFont::Normal, false},
      {"a caption smaller still", Font::caption(), 11.0 / 13, QFont::Normal, false},
      {"a headline at body size", Font::headline(), 1, QFont::DemiBold, false},
      {"a title larger, in its weight", Font::title(Font::Weight::Bold), 17.0 / 13, QFont::Bold,
       false},
      {"a menu in the desktop's menu font", Font::menu(), 1, QFont::Normal, false},
      {"numbers in the body's face", Font::body().withMonospacedDigits(), 1, QFont::Normal, false},
      {"a command in the fixed-width face", Font::caption().monospaced(), 11.0 / 13, QFont::Normal,
       true},
  };
  // Drawn text (the shortcut recorder's) keeps its ascenders and descenders:
  // as many rows of ink as the font sets.
  const QString drawnText = QStringLiteral("Type shortcut");
  auto inkRows = [](const QImage& image) {
    const int ground = qGray(image.pixel(0, 0));
    return std::ranges::count_if(std::views::iota(0, image.height()), [&](int y) {
      return std::ranges::any_of(std::views::iota(0, image.width()), [&](int x) {
        return std::abs(qGray(image.pixel(x, y)) - ground) > 60;
      });
    });
  };
  struct Desktop {
    const char* name;
    double points;
    int pixels;
  };
  const Desktop desktops[] = {{"at 15 points", 15, 0}, {"at 9 points", 9, 0}, {"in pixels", 0, 20}};
  for (const Desktop& desktop : desktops) {
    SCOPED_TRACE(desktop.name);
    QFont font = before;
    if (desktop.points > 0)
      font.setPointSizeF(desktop.points);
    else
      font.setPixelSize(desktop.pixels);
    QApplication::setFont(font);
    for (const Role& role : roles) {
      SCOPED_TRACE(role.name);
      const QFont shown = qtFont(role.font);
      if (desktop.points > 0)
        EXPECT_NEAR(shown.pointSizeF(), desktop.points * role.share, 0.01);
      else
        EXPECT_EQ(shown.pixelSize(), std::lround(desktop.pixels * role.share));
      EXPECT_EQ(shown.weight(), role.weight);
      EXPECT_EQ(shown.family(), role.fixedFace ? fixedFace : font.family());
    }
    const QFontMetrics metrics(qtFont(Font::caption()));
    DrawnViewWidget drawn(nullptr);
    drawn.resize(metrics.horizontalAdvance(drawnText) + 20, metrics.height() + 20);
    drawn.setDrawing({DrawText{drawnText.toStdString(), {10, 10}, Font::caption()}}, true);
    QImage expected(drawn.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.setFont(qtFont(Font::caption()));
    painter.drawText(10, 10 + metrics.ascent(), drawnText);
    painter.end();
    EXPECT_EQ(inkRows(drawn.grab().toImage()), inkRows(expected));
  }
  // What a label measures, at the desktop's 9 and 15 points, in a fresh renderer each.
  std::vector<double> heights;
  for (double points : {9.0, 15.0}) {
    WindowRendering::reset();
    WindowRendering::useFactory(&makeQtWindowRenderer);
    WindowRendering::prepare();
    QFont desktop = QApplication::font();
    desktop.setPointSizeF(points);
    QApplication::setFont(desktop);
    const auto size =
        WindowRendering::measuredSize({RenderedView::Kind::Label, "Keep Awake", Font::body()});
    ASSERT_TRUE(size);
    heights.push_back(size->height);
  }
  EXPECT_GT(heights[1], heights[0] * 1.4);
  QApplication::setFont(before);
}

}  // namespace
}  // namespace vigilix::platform
