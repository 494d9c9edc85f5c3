// What assistive technology reads beside a control's name: the captions
// under it, and the model's words for a button that shows others.
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <map>
#include <utility>

#include "platform/qt/drawn_view_widget.h"
#include "platform/qt/qt_style.h"
#include "platform/qt/rendered_window_widget.h"

namespace vigilix::platform {

namespace {

bool isControl(const RenderedView& view) {
  using Kind = RenderedView::Kind;
  if (view.role == AccessibilityRole::Tab) return false;
  return view.kind == Kind::Button || view.kind == Kind::CheckBox || view.kind == Kind::TextField ||
         view.kind == Kind::NumberField || view.kind == Kind::PopUpButton ||
         view.kind == Kind::DatePicker || view.kind == Kind::Table ||
         (view.kind == Kind::Drawn && view.role == AccessibilityRole::Button);
}

// A push button's state (a recorded shortcut, "Added"): a screen reader
// reads a push button's name and description, never a value.
bool statesInDescription(const RenderedView& view) {
  return (view.kind == RenderedView::Kind::Button || view.kind == RenderedView::Kind::Drawn) &&
         view.role == AccessibilityRole::Button && !view.accessibilityValue.empty();
}

// A control beside the one before it (a row's Clear beside its recorder)
// leaves the captions under the row to the first.
bool besidePrevious(const RenderedView& view, const RenderedView* previous) {
  return previous && view.frame.minY() < previous->frame.maxY() &&
         view.frame.maxY() > previous->frame.minY() && view.frame.minX() >= previous->frame.maxX();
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
  // Each caption, and each row's label, tied to the control it describes or
  // names, so that it is read with it rather than among the window's loose
  // words when the window shows.
  std::map<std::uint64_t, std::uint64_t> captions;
  std::map<std::uint64_t, std::uint64_t> names;  // labels that say their control's name
  const RenderedView* control = nullptr;
  const RenderedView* below = nullptr;  // the last line of the control's captions
  const RenderedView* group = nullptr;  // the last group frame
  const RenderedView* words = nullptr;  // the last label, which may name the control after it
  int controlsInGroup = 0;
  for (const RenderedView& view : window.views) {
    const RenderedView* before = std::exchange(words, nullptr);
    if (view.kind == RenderedView::Kind::Label && !view.note) words = &view;
    if (view.labelFor) {
      if (children_.contains(*view.labelFor)) captions[view.id] = *view.labelFor;
    } else if (!view.describes.empty()) {
      // A footer of several controls: each reads it, and it is read with the first.
      for (const std::uint64_t id : view.describes)
        if (children_.contains(id)) descriptions[id].append(qtString(view.text));
      if (children_.contains(view.describes.front())) captions[view.id] = view.describes.front();
    } else if (view.groupFrame) {
      group = &view;
      controlsInGroup = 0;
    } else if (isControl(view)) {
      // A row's label beside its control labels it.
      if (before && besidePrevious(view, before)) names[before->id] = view.id;
      QString label = qtString(view.accessibilityLabel);
      auto& lines = descriptions[view.id];
      if (statesInDescription(view)) {
        QString state = qtString(view.accessibilityValue);
        if (state.back().isLetterOrNumber()) state += QLatin1Char('.');
        lines.append(state);
      }
      if (!view.caption.empty()) lines.append(qtString(view.caption));
      if (!besidePrevious(view, control) || control != below) {
        control = below = &view;
        if (inGroup(view, group)) ++controlsInGroup;
      }
      // The model's label describes a button that shows other words.
      if ((view.kind == RenderedView::Kind::Button || view.kind == RenderedView::Kind::CheckBox) &&
          children_.at(view.id).widget->accessibleName().isEmpty() && !label.isEmpty())
        lines.append(label);
    } else if (control && view.kind == RenderedView::Kind::Label &&
               isCaptionOf(view, *below, group, controlsInGroup)) {
      descriptions[control->id].append(qtString(view.text));
      captions[view.id] = control->id;
      below = &view;
    } else if (view.kind == RenderedView::Kind::Label && control &&
               (view.note || view.frame.minY() > below->frame.maxY())) {
      control = below = nullptr;  // other words stand between
    }
  }
  // A window that describes itself leaves no words loose: a screen reader
  // reads loose words in place of the window's description.
  const auto confirm = std::ranges::find_if(window.views, &RenderedView::isDefault);
  if (!window.description.empty() && confirm != window.views.end())
    for (const RenderedView& view : window.views)
      if (view.kind == RenderedView::Kind::Label && !captions.contains(view.id) &&
          !names.contains(view.id))
        captions[view.id] = confirm->id;
  for (const auto& [label, id] : names) {
    auto* name = qobject_cast<QLabel*>(children_.at(label).widget);
    QWidget* named = children_.at(id).widget;
    if (name && name->buddy() != named) name->setBuddy(named);
  }
  for (const RenderedView& view : window.views) {
    const auto shown = children_.find(view.id);
    auto* caption =
        shown == children_.end() ? nullptr : qobject_cast<CaptionLabel*>(shown->second.widget);
    if (!caption) continue;
    const auto tied = captions.find(view.id);
    caption->setDescribes(tied == captions.end() ? nullptr : children_.at(tied->second).widget);
  }
  for (const auto& [id, lines] : descriptions) {
    QWidget* widget = children_.at(id).widget;
    const QString description = lines.join(QLatin1Char(' '));
    if (widget->accessibleDescription() != description)
      widget->setAccessibleDescription(description);
  }
}

}  // namespace vigilix::platform
