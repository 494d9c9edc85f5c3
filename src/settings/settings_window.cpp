#include "settings/settings_window.h"

#include <algorithm>
#include <cmath>

#include "platform/runloop/dispatch_queue.h"
#include "platform/runloop/main_thread_check.h"
#include "platform/ui/check_box.h"
#include "platform/ui/event.h"
#include "platform/ui/font.h"
#include "platform/ui/reduce_motion.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/stack_view.h"
#include "settings/settings_layout.h"

namespace vigilix {

using platform::Rect;
using platform::Size;

namespace {

constexpr double kTabBarHeight = 40;
const char* const kTabTitles[] = {"General", "Durations", "Triggers"};

// Tabs across the top, the selected pane filling the rest.
class SettingsContentView : public platform::View {
 public:
  SettingsContentView(std::shared_ptr<platform::View> tabBar,
                      std::vector<std::shared_ptr<platform::View>> panes,
                      std::function<void()> didAppear, std::function<void(int)> turnPane)
      : tabBar_(std::move(tabBar)),
        panes_(std::move(panes)),
        didAppear_(std::move(didAppear)),
        turnPane_(std::move(turnPane)) {
    addSubview(tabBar_);
    for (const auto& pane : panes_) addSubview(pane);
  }
  bool isFlipped() const override { return true; }
  void viewDidAppear() override { didAppear_(); }
  // Ctrl+Tab and Ctrl+Page Down go to the next pane, with Shift or Page Up
  // to the one before, round the panes, as the desktop's tabbed windows do.
  bool performKeyEquivalent(const platform::Event& event) override {
    namespace Key = platform::KeyCode;
    namespace Flag = platform::ModifierFlags;
    const std::uint64_t modifiers = event.modifierFlags & Flag::DeviceIndependentShortcutMask;
    const bool control = (modifiers & ~Flag::Shift) == Flag::Control;
    if (control && event.keyCode == Key::Tab) {
      turnPane_((modifiers & Flag::Shift) ? -1 : 1);
      return true;
    }
    if (modifiers == Flag::Control &&
        (event.keyCode == Key::PageDown || event.keyCode == Key::PageUp)) {
      turnPane_(event.keyCode == Key::PageDown ? 1 : -1);
      return true;
    }
    // The arrows turn the panes from the selected tab, the bar's one stop.
    const bool onTab =
        window() && std::ranges::any_of(tabBar_->subviews(), [this](const auto& tab) {
          return window()->firstResponder() == tab.get();
        });
    if (onTab && modifiers == 0 &&
        (event.keyCode == Key::LeftArrow || event.keyCode == Key::RightArrow)) {
      turnPane_(event.keyCode == Key::RightArrow ? 1 : -1);
      return true;
    }
    return platform::View::performKeyEquivalent(event);
  }
  void setFrame(Rect frame) override {
    View::setFrame(frame);
    setNeedsLayout(true);
  }
  void layout() override {
    double w = frame().width();
    double h = frame().height();
    tabBar_->setFrame(Rect(0, 0, w, kTabBarHeight));
    for (const auto& pane : panes_) pane->setFrame(Rect(0, kTabBarHeight, w, h - kTabBarHeight));
    tabBar_->setNeedsLayout(true);
    for (const auto& pane : panes_) pane->setNeedsLayout(true);
  }

 private:
  std::shared_ptr<platform::View> tabBar_;
  std::vector<std::shared_ptr<platform::View>> panes_;
  std::function<void()> didAppear_;
  std::function<void(int)> turnPane_;
};

// At the window's width, where the pane's text wraps.
double wantedHeight(const platform::View& pane) {
  if (auto* scroll = dynamic_cast<const platform::ScrollView*>(&pane)) {
    if (auto document = scroll->documentView()) {
      const double scroller =
          scroll->hasVerticalScroller() ? platform::ScrollView::kScrollerWidth : 0;
      return document->heightForWidth(VGXSettingsLayout::width - scroller);
    }
  }
  return pane.heightForWidth(VGXSettingsLayout::width);
}

// How much wider the pane must be for every check box's title, which cannot
// wrap, to show whole: more than its width only at a larger desktop font.
double widthShortOfTitles(const platform::View& view) {
  if (view.isHidden()) return 0;
  double short_ = 0;
  if (dynamic_cast<const platform::CheckBox*>(&view))
    short_ = view.intrinsicContentSize().width - view.frame().width();
  for (const auto& child : view.subviews()) short_ = std::max(short_, widthShortOfTitles(*child));
  return short_;
}

bool isWithin(const platform::View* view, const platform::View& ancestor) {
  for (; view; view = view->superview())
    if (view == &ancestor) return true;
  return false;
}

// The pane's first control in reading order that takes the keys.
platform::View* firstKeyView(platform::View& view) {
  if (view.isHidden()) return nullptr;
  if (view.canBecomeKeyView()) return &view;
  for (const auto& child : view.subviews())
    if (platform::View* found = firstKeyView(*child)) return found;
  return nullptr;
}

}  // namespace

std::shared_ptr<DZLSettingsWindow> DZLSettingsWindow::make(Inputs inputs) {
  VIGILIX_DCHECK_MAIN_THREAD();
  auto window = std::make_shared<DZLSettingsWindow>(std::move(inputs));
  window->durations_.setWindow(window);
  window->general_.setWindow(window);
  return window;
}

DZLSettingsWindow::DZLSettingsWindow(Inputs inputs)
    : platform::Window(Rect(0, 0, VGXSettingsLayout::width, VGXSettingsLayout::minHeight),
                       platform::WindowStyle::Titled | platform::WindowStyle::Closable |
                           platform::WindowStyle::Miniaturizable |
                           platform::WindowStyle::Resizable),
      quit_(std::move(inputs.quit)),
      selection_(inputs.defaults),
      general_(inputs.defaults, inputs.loginItem, inputs.shortcuts,
               std::move(inputs.commandLineCommand), std::move(inputs.generalActions),
               inputs.closedLidSection),
      durations_(inputs.durations, inputs.defaults),
      triggersContent_(std::move(inputs.triggersPane)) {
  setStandardWindowButtonHidden(platform::WindowButton::Zoom, true);
  setContentMinSize(Size{VGXSettingsLayout::width, VGXSettingsLayout::minHeight});
  if (triggersContent_) {
    triggers_ = triggersContent_->paneView();
  } else {
    auto triggers = platform::StackView::make(
        platform::StackView::Orientation::Vertical,
        {platform::TextField::labelWithString("Triggers settings are not available yet.")});
    triggers->setEdgeInsets({20, 30, 20, 30});
    triggers_ = triggers;
  }
  panes_ = {general_.view(), durations_.view(), triggers_};

  auto bar = platform::StackView::make(platform::StackView::Orientation::Horizontal, {});
  bar->setEdgeInsets({8, 20, 8, 20});
  for (std::size_t i = 0; i < std::size(kTabTitles); ++i) {
    auto tab = platform::Button::withTitle(kTabTitles[i]);
    tab->setAccessibilityRole(platform::AccessibilityRole::Tab);
    tab->setAction([this, i](platform::Control&) { selectPaneAtIndex(i); });
    bar->addArrangedSubview(tab);
    tabs_.push_back(tab);
  }
  bar->setAccessibilityElement(true);
  bar->setAccessibilityRole(platform::AccessibilityRole::TabGroup);
  bar->setAccessibilityLabel("Settings");
  tabBar_ = bar;
  setContentView(std::make_shared<SettingsContentView>(
      tabBar_, panes_, [this] { contentDidAppear(); },
      [this](int by) {
        const auto count = static_cast<int>(panes_.size());
        const auto at = static_cast<int>(selection_.selectedIndex());
        selectPaneAtIndex(static_cast<std::size_t>((at + by + count) % count));
      }));

  applyReduceMotionIfNeeded();
  center();
  // Where the user left it, fitted onto a screen that is there now.
  setFrameAutosaveName(kVGXPreferencesWindowAutosaveName);
  selection_.restoreLastPane();
  showSelectedPane();

  selectObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
      kVGXSelectSettingsPaneNotification, nullptr, nullptr,
      [this](const platform::Notification& note) {
        if (selection_.selectPaneFromUserInfo(note.userInfo)) showSelectedPane();
      });
}

bool DZLSettingsWindow::selectPaneWithIdentifier(const std::string& identifier) {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (!selection_.selectPaneWithIdentifier(identifier)) return false;
  showSelectedPane();
  return true;
}

bool DZLSettingsWindow::selectPaneAtIndex(std::size_t index) {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (!selection_.selectPaneAtIndex(index)) return false;
  showSelectedPane();
  return true;
}

const std::shared_ptr<platform::View>& DZLSettingsWindow::selectedPaneView() const {
  VIGILIX_DCHECK_MAIN_THREAD();
  return panes_[selection_.selectedIndex()];
}

void DZLSettingsWindow::showSelectedPane() {
  std::size_t selected = selection_.selectedIndex();
  const bool tabFocused =
      std::ranges::any_of(tabs_, [this](const auto& tab) { return firstResponder() == tab.get(); });
  paneFocus_.resize(panes_.size());
  auto* focused = dynamic_cast<platform::View*>(firstResponder());
  for (std::size_t i = 0; i < panes_.size(); ++i)
    if (isWithin(focused, *panes_[i])) paneFocus_[i] = focused->weak_from_this();
  for (std::size_t i = 0; i < panes_.size(); ++i) {
    panes_[i]->setHidden(i != selected);
    // The tab bar is one stop of the keyboard's: the selected tab.
    tabs_[i]->setSelected(i == selected);
    tabs_[i]->setRefusesFirstResponder(i != selected);
  }
  if (tabFocused) makeFirstResponder(tabs_[selected].get());
  if (selected == 0 && isVisible()) general_.paneDidAppear();
  if (selected == 0 && !isVisible()) general_.refresh();
  if (selected == 1) durations_.reload();
  if (triggersContent_) {
    if (selected == 2 && isVisible()) {
      triggersContent_->paneDidAppear();
    } else {
      triggersContent_->paneDidDisappear();
    }
  }
  setTitle(kTabTitles[selected]);
  fitSelectedPane();
  if (tabFocused || !isVisible()) return;
  // A hidden pane holds no focus: the keys go to the pane shown, to the
  // control last used there, else to its first one.
  auto last = paneFocus_[selected].lock();
  platform::View* target =
      last && last->canBecomeKeyView() ? last.get() : firstKeyView(*panes_[selected]);
  if (target && makeFirstResponder(target)) {
    platform::scrollToShow(*target);
  } else if (focused && focused->isHiddenOrHasHiddenAncestor()) {
    makeFirstResponder(nullptr);
  }
}

void DZLSettingsWindow::fontsDidChange() {
  VIGILIX_DCHECK_MAIN_THREAD();
  platform::Window::fontsDidChange();
  fitSelectedPane();
}

void DZLSettingsWindow::fitSelectedPane() {
  const std::size_t selected = selection_.selectedIndex();
  double height = VGXSettingsLayout::clampedHeight(wantedHeight(*panes_[selected]) + kTabBarHeight,
                                                   screenVisibleFrame().height());
  // The desktop has no notice of the option changing: it is read at each switch.
  applyReduceMotionIfNeeded();
  setContentSize(Size{VGXSettingsLayout::width, height}, isVisible());
  contentView()->setNeedsLayout(true);
  layoutIfNeeded();
  if (const double wider = std::ceil(widthShortOfTitles(*panes_[selected])); wider > 0) {
    setContentSize(Size{VGXSettingsLayout::width + wider, height}, isVisible());
    contentView()->setNeedsLayout(true);
    layoutIfNeeded();
  }
}

void DZLSettingsWindow::applyReduceMotionIfNeeded() {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (platform::ReduceMotion::current().isOn()) {
    setAnimationBehavior(platform::WindowAnimationBehavior::None);
  }
}

void DZLSettingsWindow::contentDidAppear() {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (triggersContent_ && selection_.selectedIndex() == 2) triggersContent_->paneDidAppear();
  // After the window is on screen and key, so a sheet goes on top of it.
  platform::DispatchQueue::main().async([weak = weak_from_this()] {
    auto window = std::static_pointer_cast<DZLSettingsWindow>(weak.lock());
    if (window && window->selection_.selectedIndex() == 0) window->general_.paneDidAppear();
  });
}

void DZLSettingsWindow::keyDown(const platform::Event& event) {
  VIGILIX_DCHECK_MAIN_THREAD();
  std::uint64_t modifiers =
      event.modifierFlags & platform::ModifierFlags::DeviceIndependentShortcutMask;
  if (modifiers == platform::ModifierFlags::Control && event.characters == "q") {
    if (quit_) quit_();
    return;
  }
  if (modifiers == platform::ModifierFlags::Control && event.characters == "w") {
    close();
    return;
  }
  platform::Window::keyDown(event);
}

}  // namespace vigilix
