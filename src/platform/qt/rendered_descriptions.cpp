// What assistive technology reads beside a control's name: the captions
// under it, and the model's words for a button that shows others.
#include <QWidget>
#include <map>

#include "platform/qt/qt_style.h"
#include "platform/qt/rendered_window_widget.h"

namespace vigilix::platform {

namespace {

bool isControl(const RenderedView& view) {
  using Kind = RenderedView::Kind;
  if (view.role == AccessibilityRole::Tab) return false;
  return view.kind == Kind::Button || view.kind == Kind::CheckBox || view.kind == Kind::TextField ||
         view.kind == Kind::NumberField || view.kind == Kind::PopUpButton ||
         view.kind == Kind::DatePicker || view.kind == Kind::Table;
}

// A caption: a secondary line just under the control before it, or under
// the group's frame round it (the group's footer, which describes it too).
constexpr double kCaptionGap = 24;

bool inGroup(const RenderedView& control, const RenderedView* group) {
  return group && group->frame.minY() <= control.frame.minY() &&
         group->frame.maxY() >= control.frame.maxY();
}

// A group's footer describes the group's control only when it holds no other.
bool isCaptionOf(const RenderedView& label, const RenderedView& control, const RenderedView* group,
                 int controlsInGroup) {
  double bottom = control.frame.maxY();
  if (inGroup(control, group)) {
    if (controlsInGroup > 1 && label.frame.minY() >= group->frame.maxY()) return false;
    bottom = std::max(bottom, group->frame.maxY());
  }
  return label.kind == RenderedView::Kind::Label && !label.note &&
         label.textColor.name() == Color::Name::SecondaryLabel &&
         label.frame.minY() >= control.frame.maxY() - 1 &&
         label.frame.minY() - bottom <= kCaptionGap;
}

}  // namespace

void RenderedWindowWidget::describeControls(const RenderedWindow& window) {
  std::map<std::uint64_t, QStringList> descriptions;
  const RenderedView* control = nullptr;
  const RenderedView* below = nullptr;  // the last line of the control's captions
  const RenderedView* group = nullptr;  // the last group frame
  int controlsInGroup = 0;
  for (const RenderedView& view : window.views) {
    if (view.groupFrame) {
      group = &view;
      controlsInGroup = 0;
    } else if (isControl(view)) {
      control = below = &view;
      if (inGroup(view, group)) ++controlsInGroup;
      QString label = qtString(view.accessibilityLabel);
      auto& lines = descriptions[view.id];
      if (!view.caption.empty()) lines.append(qtString(view.caption));
      // The model's label describes a button that shows other words.
      if ((view.kind == RenderedView::Kind::Button || view.kind == RenderedView::Kind::CheckBox) &&
          children_.at(view.id).widget->accessibleName().isEmpty() && !label.isEmpty())
        lines.append(label);
    } else if (control && view.kind == RenderedView::Kind::Label &&
               isCaptionOf(view, *below, group, controlsInGroup)) {
      descriptions[control->id].append(qtString(view.text));
      below = &view;
    } else if (view.kind == RenderedView::Kind::Label && control &&
               (view.note || view.frame.minY() > below->frame.maxY())) {
      control = below = nullptr;  // other words stand between
    }
  }
  for (const auto& [id, lines] : descriptions) {
    QWidget* widget = children_.at(id).widget;
    const QString description = lines.join(QLatin1Char(' '));
    if (widget->accessibleDescription() != description)
      widget->setAccessibleDescription(description);
  }
}

}  // namespace vigilix::platform
