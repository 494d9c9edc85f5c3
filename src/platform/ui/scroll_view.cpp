#include "platform/ui/scroll_view.h"

#include <algorithm>

#include "platform/runloop/main_thread_check.h"
#include "platform/ui/stack_view.h"

namespace vigilix::platform {

ScrollView::ScrollView(Rect frame) : View(frame) {}

void ScrollView::setDocumentView(std::shared_ptr<View> view) {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (document_) document_->removeFromSuperview();
  document_ = std::move(view);
  offset_ = 0;
  if (document_) addSubview(document_);
  setNeedsLayout(true);
}

void ScrollView::setHasVerticalScroller(bool has) {
  VIGILIX_DCHECK_MAIN_THREAD();
  hasVerticalScroller_ = has;
  setNeedsLayout(true);
}

double ScrollView::visibleWidth() const {
  return std::max(0.0, frame().width() - (hasVerticalScroller_ ? kScrollerWidth : 0));
}

double ScrollView::documentHeight() const {
  if (!document_) return 0;
  return document_->heightForWidth(visibleWidth());
}

double ScrollView::maximumVerticalOffset() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  return std::max(0.0, documentHeight() - frame().height());
}

void ScrollView::scrollToVerticalOffset(double offset) {
  VIGILIX_DCHECK_MAIN_THREAD();
  // NaN and out-of-range offsets land on the nearest end.
  double clamped = offset > 0 ? std::min(offset, maximumVerticalOffset()) : 0;
  if (clamped == offset_) return;
  offset_ = clamped;
  setNeedsLayout(true);
  setNeedsDisplay();
}

void ScrollView::layout() {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (!document_) return;
  offset_ = std::min(offset_, maximumVerticalOffset());
  // The width first: a wrapping document knows its height only then.
  document_->setFrame(Rect(0, -offset_, visibleWidth(), document_->frame().height()));
  document_->setFrame(Rect(0, -offset_, visibleWidth(), documentHeight()));
  offset_ = std::min(offset_, maximumVerticalOffset());
  document_->setFrameOrigin(Point{0, -offset_});
}

namespace {

// A line of text with room around it, what an arrow key scrolls.
constexpr double kLine = 40;

ScrollView* firstScrolling(View& view) {
  if (view.isHidden()) return nullptr;
  auto* scroll = dynamic_cast<ScrollView*>(&view);
  if (scroll && scroll->maximumVerticalOffset() > 0) return scroll;
  for (const auto& child : view.subviews())
    if (ScrollView* found = firstScrolling(*child)) return found;
  return nullptr;
}

}  // namespace

bool scrollByKey(View& root, const Event& event) {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (event.modifierFlags & ModifierFlags::DeviceIndependentShortcutMask) return false;
  ScrollView* scroll = nullptr;
  const auto by = [&](double (*step)(const ScrollView&)) {
    scroll = firstScrolling(root);
    if (scroll) scroll->scrollToVerticalOffset(step(*scroll));
    return scroll != nullptr;
  };
  switch (event.keyCode) {
    case KeyCode::UpArrow:
      return by([](const ScrollView& s) { return s.verticalOffset() - kLine; });
    case KeyCode::DownArrow:
      return by([](const ScrollView& s) { return s.verticalOffset() + kLine; });
    case KeyCode::PageUp:
      return by([](const ScrollView& s) {
        return s.verticalOffset() - std::max(kLine, s.frame().height() - kLine);
      });
    case KeyCode::PageDown:
      return by([](const ScrollView& s) {
        return s.verticalOffset() + std::max(kLine, s.frame().height() - kLine);
      });
    case KeyCode::Home:
      return by([](const ScrollView&) { return 0.0; });
    case KeyCode::End:
      return by([](const ScrollView& s) { return s.maximumVerticalOffset(); });
    default:
      return false;
  }
}

void scrollToShow(const View& view, bool centred) {
  for (View* above = view.superview(); above; above = above->superview()) {
    auto* scroll = dynamic_cast<ScrollView*>(above);
    if (!scroll || !scroll->documentView()) continue;
    const View* document = scroll->documentView().get();
    const double a = view.convertPointToView(Point{0, 0}, document).y;
    const double b = view.convertPointToView(Point{0, view.frame().height()}, document).y;
    const double top = std::min(a, b);
    const double bottom = std::max(a, b);
    const double shown = scroll->frame().height();
    const double offset = scroll->verticalOffset();
    if (centred && (top < offset || bottom > offset + shown)) {
      scroll->scrollToVerticalOffset(top - (shown - (bottom - top)) / 2);
    } else if (top < offset) {
      scroll->scrollToVerticalOffset(top);
    } else if (bottom > offset + shown) {
      scroll->scrollToVerticalOffset(bottom - shown);
    }
    scroll->layoutSubtreeIfNeeded();
  }
}

}  // namespace vigilix::platform
