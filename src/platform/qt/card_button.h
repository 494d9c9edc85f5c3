#pragma once

#include <QPushButton>
#include <vector>

namespace vigilix::platform {

// A push button that shows a card: its title, under it a caption in the
// secondary style and, while it has one, its value after a check mark, all
// at its leading edge and wrapped at its width. The style draws its frame,
// press and focus as for any push button.
class CardButton : public QPushButton {
  Q_OBJECT

 public:
  explicit CardButton(QWidget* parent);

  void setCard(const QString& caption, const QString& value);
  const QString& caption() const { return caption_; }
  const QString& value() const { return value_; }

  QSize sizeHint() const override;
  // As wide as its title on one line.
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  struct Line {
    QString text;
    QFont font;
    bool secondary;
  };
  std::vector<Line> lines() const;
  // Room between the frame and the text on every side, as the style pads a button.
  int padding() const;
  // Each line's rectangle with the text `width` wide, from the top.
  std::vector<QRect> lineRects(int width) const;

  QString caption_;
  QString value_;
};

}  // namespace vigilix::platform
