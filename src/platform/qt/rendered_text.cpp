// Labels, text fields, blocks of text shown as written, and images.
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextBlock>
#include <algorithm>

#include "platform/qt/drawn_view_widget.h"
#include "platform/qt/qt_style.h"
#include "platform/qt/rendered_window_parts.h"
#include "platform/qt/rendered_window_widget.h"

namespace vigilix::platform {

namespace {

// The symbols the models name, as the style's own pictures.
QStyle::StandardPixmap symbolPixmap(const std::string& symbol) {
  if (symbol.starts_with("checkmark")) return QStyle::SP_DialogApplyButton;
  if (symbol.starts_with("exclamationmark")) return QStyle::SP_MessageBoxWarning;
  if (symbol.starts_with("xmark")) return QStyle::SP_MessageBoxCritical;
  return QStyle::SP_MessageBoxInformation;
}

}  // namespace

// A block of text shown as written. Qt lays its lines out only as they are
// scrolled to, so that its scroll bar would not reach a long line further
// down (at a larger font, most of them): every line is laid out at once.
class TextBlockEdit final : public QPlainTextEdit {
 public:
  using QPlainTextEdit::QPlainTextEdit;
  void layOutEveryLine() {
    auto* layout = qobject_cast<QPlainTextDocumentLayout*>(document()->documentLayout());
    if (!layout) return;
    for (QTextBlock line = document()->begin(); line.isValid(); line = line.next())
      layout->ensureBlockLayout(line);
    emit layout->documentSizeChanged(layout->documentSize());
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QPlainTextEdit::resizeEvent(event);
    layOutEveryLine();
  }
};

void configureLabel(QLabel* label) {
  label->setTextFormat(Qt::PlainText);  // model text is never markup
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

QWidget* RenderedWindowWidget::makeText(const RenderedView& view) {
  switch (view.kind) {
    case RenderedView::Kind::TextField:
      return new QLineEdit(this);
    case RenderedView::Kind::TextBlock: {
      auto* block = new TextBlockEdit(this);
      block->setReadOnly(true);
      block->setLineWrapMode(QPlainTextEdit::NoWrap);
      // Read and copied with the pointer; the keys stay the model's.
      block->setFocusPolicy(Qt::NoFocus);
      return block;
    }
    case RenderedView::Kind::Image: {
      auto* label = new QLabel(this);
      label->setAlignment(Qt::AlignCenter);
      return label;
    }
    default: {
      auto* label = view.role == AccessibilityRole::Heading
                        ? static_cast<QLabel*>(new HeadingLabel(this))
                        : new CaptionLabel(this);
      configureLabel(label);
      return label;
    }
  }
}

void RenderedWindowWidget::updateTextField(QLineEdit* editor, const RenderedView& view) {
  if (editor->text() != qtString(view.text)) editor->setText(qtString(view.text));
  showModelSelection(editor, view);
}

void RenderedWindowWidget::updateLabel(QLabel* label, const RenderedView& view) {
  label->setText(qtString(view.text));
  label->setWordWrap(view.maximumLines != 1);
  label->setTextInteractionFlags(view.selectable ? Qt::TextSelectableByMouse
                                                 : Qt::NoTextInteraction);
  colourLabel(label, view.textColor);
}

void RenderedWindowWidget::updateTextBlock(QWidget* widget, const RenderedView& view) {
  auto* block = static_cast<TextBlockEdit*>(widget);
  const QFont fixed = qtFont(view.font.monospaced());
  if (block->font() == fixed && block->toPlainText() == qtString(view.text)) return;
  block->setFont(fixed);
  block->setPlainText(qtString(view.text));
  block->layOutEveryLine();
}

void RenderedWindowWidget::updateImage(QLabel* label, const RenderedView& view) {
  int side = static_cast<int>(std::min(view.frame.width(), view.frame.height()));
  QIcon icon;
  if (view.themeIcon) {
    // An entry's "Icon" is a theme name or an absolute file; a missing one shows a generic app.
    icon = view.text.starts_with('/') ? QIcon(qtString(view.text))
                                      : QIcon::fromTheme(qtString(view.text));
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_DesktopIcon);
  } else {
    icon = style()->standardIcon(symbolPixmap(view.text));
  }
  QPixmap shown = icon.pixmap(side, side);
  // A symbol the model tints as secondary (an ok line's mark) is drawn in
  // that colour alone: the style's own picture would be a green check.
  if (!view.themeIcon && view.textColor.name() == Color::Name::SecondaryLabel && !shown.isNull()) {
    QPainter painter(&shown);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(shown.rect(), qtTextColor(view.textColor, palette()));
  }
  label->setPixmap(shown);
}

void RenderedWindowWidget::colourLabel(QLabel* label, const Color& color) const {
  // From the window's palette, which the label's own colour would compound.
  QPalette colors = label->palette();
  colors.setColor(QPalette::WindowText, qtTextColor(color, palette()));
  label->setPalette(colors);
}

}  // namespace vigilix::platform
