#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/notifications/notification_center.h"

namespace vigilix::platform {

// The in-process centre behind `defaultCenter()` and `workspaceCenter()`;
// tests may also build their own. Thread-safe. Destroying a token stops
// every delivery that has not begun; a handler already running on another
// thread finishes. A post costs what its name's observers need, not what all
// the centre's do.
class LocalNotificationCenter final : public NotificationCenter {
 public:
  using NotificationCenter::post;

  LocalNotificationCenter();
  ~LocalNotificationCenter() override;
  LocalNotificationCenter(const LocalNotificationCenter&) = delete;
  LocalNotificationCenter& operator=(const LocalNotificationCenter&) = delete;

  void post(const Notification& notification) override;
  [[nodiscard]] ObserverHandle addObserver(const std::string& name, const void* object,
                                           DispatchQueue* queue, Handler handler) override;

  std::size_t observerCount() const;

 protected:
  void postNamed(std::string_view name, const void* object, PropertyDictionary&& userInfo) override;

 private:
  struct Entry {
    std::string name;
    const void* object = nullptr;
    DispatchQueue* queue = nullptr;
    Handler handler;
    std::uint64_t order = 0;  // when it was added: a post calls its observers in this order
    std::atomic<bool> alive{true};
  };
  using List = std::vector<std::shared_ptr<Entry>>;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>{}(name);
    }
  };
  // A list is never changed once shared, so that a post calls the observers of the lists it took
  // without the lock: one added meanwhile waits for the next post.
  struct State {
    mutable std::mutex mutex;
    std::unordered_map<std::string, std::shared_ptr<const List>, NameHash, std::equal_to<>> named;
    std::shared_ptr<const List> everyName;
    std::uint64_t nextOrder = 0;
    std::size_t count = 0;

    std::shared_ptr<const List>& listLocked(const std::string& name);
    void remove(const std::shared_ptr<Entry>& entry);
  };
  class Token;
  struct Taken {
    std::shared_ptr<const List> named;
    std::shared_ptr<const List> everyName;
  };

  Taken take(std::string_view name) const;
  template <typename MakeNotification>
  static void deliver(const Taken& taken, const void* object, MakeNotification&& notification);

  std::shared_ptr<State> state_;
};

}  // namespace vigilix::platform
