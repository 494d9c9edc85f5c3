#include "platform/ui/menu.h"

#include "platform/runloop/main_thread_check.h"
#include "platform/ui/view.h"

namespace vigilix::platform {

MenuItem::MenuItem(std::string title) : title_(std::move(title)) {}

std::shared_ptr<MenuItem> MenuItem::separatorItem() {
  auto item = std::make_shared<MenuItem>();
  item->separator_ = true;
  item->enabled_ = false;
  return item;
}

bool MenuItem::performAction() {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (!enabled_ || separator_ || !action_) return false;
  // A copy: the action may rebuild the menu and replace this item's action.
  Action action = action_;
  action(*this);
  return true;
}

MenuItem::~MenuItem() {
  if (view_) view_->menuItem_ = nullptr;
}

void MenuItem::setView(std::shared_ptr<View> view) {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (view_) view_->menuItem_ = nullptr;
  view_ = std::move(view);
  if (view_) {
    view_->menuItem_ = this;
    view_->viewDidMoveToSuperview();  // it now sits in the menu's own view
  }
}

Menu::~Menu() { removeAllItems(); }

void Menu::removeAllItems() {
  VIGILIX_DCHECK_MAIN_THREAD();
  for (auto& item : items_) item->menu_ = nullptr;
  items_.clear();
}

void Menu::menuWillOpen() {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (auto delegate = delegate_.lock()) delegate->menuNeedsUpdate(*this);
}

void Menu::addItem(const std::shared_ptr<MenuItem>& item) {
  VIGILIX_DCHECK_MAIN_THREAD();
  if (!item) return;
  if (item->menu_ && item->menu_ != this) return;  // an item belongs to one menu
  items_.push_back(item);
  item->menu_ = this;
}

std::shared_ptr<MenuItem> Menu::itemWithTag(std::int64_t tag) const {
  VIGILIX_DCHECK_MAIN_THREAD();
  for (const auto& item : items_) {
    if (item->tag() == tag) return item;
  }
  return nullptr;
}

}  // namespace vigilix::platform
