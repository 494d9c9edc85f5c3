// Text follows the desktop's font: its size is the body's, the model's other
// sizes in proportion, and what the models measure grows with it.
#include <gtest/gtest.h>

#include <QApplication>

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
  struct Row {
    const char* name;
    double desktop;  // points
    Font font;
    double points;
    QFont::Weight weight;
  };
  const Row rows[] = {
      {"body text is the desktop's", 15, Font::systemFont(Font::systemFontSize()), 15,
       QFont::Normal},
      {"a caption in proportion", 15, Font::systemFont(Font::smallSystemFontSize()), 15.0 * 11 / 13,
       QFont::Normal},
      {"a heading in its weight", 15, Font::headlineFont(), 15, QFont::DemiBold},
      {"a small desktop font", 9, Font::systemFont(Font::systemFontSize()), 9, QFont::Normal},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    QFont desktop = before;
    desktop.setPointSizeF(row.desktop);
    QApplication::setFont(desktop);
    const QFont shown = qtFont(row.font);
    EXPECT_NEAR(shown.pointSizeF(), row.points, 0.01);
    EXPECT_EQ(shown.weight(), row.weight);
    EXPECT_EQ(shown.family(), desktop.family());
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
    const auto size = WindowRendering::measuredSize(
        {RenderedView::Kind::Label, "Keep Awake", Font::systemFont(Font::systemFontSize())});
    ASSERT_TRUE(size);
    heights.push_back(size->height);
  }
  EXPECT_GT(heights[1], heights[0] * 1.4);
  QApplication::setFont(before);
}

}  // namespace
}  // namespace vigilix::platform
