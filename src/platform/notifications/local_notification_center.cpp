#include "platform/notifications/local_notification_center.h"

#include <optional>
#include <utility>

#include "platform/runloop/dispatch_queue.h"

namespace vigilix::platform {

// Holds the centre weakly: a token that outlives its centre does nothing.
class LocalNotificationCenter::Token final : public ObserverToken {
 public:
  Token(std::weak_ptr<State> state, std::shared_ptr<Entry> entry)
      : state_(std::move(state)), entry_(std::move(entry)) {}
  ~Token() override {
    entry_->alive = false;
    if (auto state = state_.lock()) state->remove(entry_);
  }

 private:
  std::weak_ptr<State> state_;
  std::shared_ptr<Entry> entry_;
};

std::shared_ptr<const LocalNotificationCenter::List>& LocalNotificationCenter::State::listLocked(
    const std::string& name) {
  return name.empty() ? everyName : named[name];
}

void LocalNotificationCenter::State::remove(const std::shared_ptr<Entry>& entry) {
  std::lock_guard lock(mutex);
  std::shared_ptr<const List>& list = listLocked(entry->name);
  if (!list) return;
  auto rest = std::make_shared<List>(*list);
  if (std::erase(*rest, entry) == 0) return;
  --count;
  if (!rest->empty()) {
    list = std::move(rest);
  } else if (entry->name.empty()) {
    list.reset();
  } else {
    named.erase(entry->name);
  }
}

LocalNotificationCenter::LocalNotificationCenter() : state_(std::make_shared<State>()) {}

LocalNotificationCenter::~LocalNotificationCenter() {
  std::lock_guard lock(state_->mutex);
  const auto silence = [](const std::shared_ptr<const List>& list) {
    if (!list) return;
    for (const auto& entry : *list) entry->alive = false;
  };
  silence(state_->everyName);
  for (const auto& [name, list] : state_->named) silence(list);
  state_->everyName.reset();
  state_->named.clear();
  state_->count = 0;
}

std::size_t LocalNotificationCenter::observerCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->count;
}

LocalNotificationCenter::Taken LocalNotificationCenter::take(std::string_view name) const {
  std::lock_guard lock(state_->mutex);
  Taken taken{nullptr, state_->everyName};
  if (!name.empty()) {
    if (const auto found = state_->named.find(name); found != state_->named.end())
      taken.named = found->second;
  }
  return taken;
}

template <typename MakeNotification>
void LocalNotificationCenter::deliver(const Taken& taken, const void* object,
                                      MakeNotification&& notification) {
  static const List kNone;
  const List& named = taken.named ? *taken.named : kNone;
  const List& every = taken.everyName ? *taken.everyName : kNone;
  auto inNamed = named.begin();
  auto inEvery = every.begin();
  while (inNamed != named.end() || inEvery != every.end()) {
    const bool fromNamed =
        inEvery == every.end() || (inNamed != named.end() && (*inNamed)->order < (*inEvery)->order);
    const std::shared_ptr<Entry>& entry = fromNamed ? *inNamed++ : *inEvery++;
    if (entry->object != nullptr && entry->object != object) continue;
    if (entry->queue == nullptr) {
      // An earlier handler of this same post may have dropped this observer.
      if (entry->alive) entry->handler(notification());
    } else {
      entry->queue->async([entry, notification = notification()] {
        if (entry->alive) entry->handler(notification);
      });
    }
  }
}

void LocalNotificationCenter::post(const Notification& notification) {
  deliver(take(notification.name), notification.object,
          [&]() -> const Notification& { return notification; });
}

void LocalNotificationCenter::postNamed(std::string_view name, const void* object,
                                        PropertyDictionary&& userInfo) {
  const Taken taken = take(name);
  if (!taken.named && !taken.everyName) return;
  // Made only once an observer takes it.
  std::optional<Notification> made;
  deliver(taken, object, [&]() -> const Notification& {
    if (!made) made = Notification{std::string(name), object, std::nullopt, std::move(userInfo)};
    return *made;
  });
}

ObserverHandle LocalNotificationCenter::addObserver(const std::string& name, const void* object,
                                                    DispatchQueue* queue, Handler handler) {
  auto entry = std::make_shared<Entry>();
  entry->name = name;
  entry->object = object;
  entry->queue = queue;
  entry->handler = std::move(handler);
  {
    std::lock_guard lock(state_->mutex);
    entry->order = state_->nextOrder++;
    std::shared_ptr<const List>& list = state_->listLocked(name);
    auto grown = list ? std::make_shared<List>(*list) : std::make_shared<List>();
    grown->push_back(entry);
    list = std::move(grown);
    ++state_->count;
  }
  return std::make_unique<Token>(state_, std::move(entry));
}

}  // namespace vigilix::platform
