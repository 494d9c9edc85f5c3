#include "platform/defaults/layered_user_defaults.h"

#include <algorithm>
#include <cmath>

#include "platform/runloop/dispatch_queue.h"

namespace vigilix::platform {

namespace {

std::optional<PropertyValue> lookup(const PropertyDictionary& layer, std::string_view key) {
  auto found = layer.find(key);
  if (found == layer.end()) return std::nullopt;
  return found->second;
}

void applyChanges(PropertyDictionary& values, const DefaultsChanges& changes) {
  for (const auto& [key, value] : changes) {
    if (value) {
      values[key] = *value;
    } else {
      values.erase(key);
    }
  }
}

bool same(const PropertyValue& a, const PropertyValue& b);

bool same(const PropertyDictionary& a, const PropertyDictionary& b) {
  return std::ranges::equal(a, b, [](const auto& x, const auto& y) {
    return x.first == y.first && same(x.second, y.second);
  });
}

// Equal, a real that is no number counting as itself: read again, a value is the same value.
bool same(const PropertyValue& a, const PropertyValue& b) {
  if (a.value.index() != b.value.index()) return false;
  if (const auto* real = std::get_if<double>(&a.value)) {
    const double other = std::get<double>(b.value);
    return *real == other || (std::isnan(*real) && std::isnan(other));
  }
  if (const auto* array = std::get_if<PropertyArray>(&a.value)) {
    return std::ranges::equal(*array, std::get<PropertyArray>(b.value),
                              [](const auto& x, const auto& y) { return same(x, y); });
  }
  if (const auto* dictionary = std::get_if<PropertyDictionary>(&a.value)) {
    return same(*dictionary, std::get<PropertyDictionary>(b.value));
  }
  return a == b;
}

}  // namespace

LayeredUserDefaults::LayeredUserDefaults(std::string domain, std::unique_ptr<DefaultsStore> store)
    : domain_(std::move(domain)), store_(std::move(store)) {
  std::lock_guard lock(mutex_);
  readUserLocked();
  managed_ = store_->readManagedValues();
  anyUser_ = store_->readAnyUserValues();
  layersChangedLocked();
}

std::optional<PropertyValue> LayeredUserDefaults::object(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return inForceLocked(key);
}

void LayeredUserDefaults::set(std::string_view key, PropertyValue value) {
  write(key, std::move(value));
}

void LayeredUserDefaults::remove(std::string_view key) { write(key, std::nullopt); }

void LayeredUserDefaults::write(std::string_view key, std::optional<PropertyValue> value) {
  {
    std::lock_guard lock(mutex_);
    const Observed before = observedLocked();
    if (value) {
      user_.insert_or_assign(std::string(key), *value);
    } else if (auto found = user_.find(key); found != user_.end()) {
      user_.erase(found);
    }
    layersChangedLocked();
    pending_.insert_or_assign(std::string(key), std::move(value));
    userAsRead_ = false;
    flushLocked();
    deliverLocked(changedLocked(before));
  }
  NotificationCenter::defaultCenter().post(kUserDefaultsDidChangeNotification,
                                           static_cast<const UserDefaults*>(this));
}

void LayeredUserDefaults::registerDefaults(const PropertyDictionary& defaults) {
  std::lock_guard lock(mutex_);
  const Observed before = observedLocked();
  for (const auto& [key, value] : defaults) registration_[key] = value;
  layersChangedLocked();
  deliverLocked(changedLocked(before));
}

bool LayeredUserDefaults::synchronize() {
  bool ok = true;
  bool changed = false;
  {
    std::lock_guard lock(mutex_);
    // Nothing to write and no change to read: every layer stands as it was read.
    if (pending_.empty() && userAsRead_ && store_->unchangedSinceRead()) return true;
    const Observed before = observedLocked();
    const PropertyDictionary user = user_;
    const PropertyDictionary managed = managed_;
    const PropertyDictionary anyUser = anyUser_;
    ok = flushLocked();
    ok = readUserLocked() && ok;
    managed_ = store_->readManagedValues();
    anyUser_ = store_->readAnyUserValues();
    layersChangedLocked();
    deliverLocked(changedLocked(before));
    // Our own writes are in the layers already: a difference is another writer's.
    changed = !same(user_, user) || !same(managed_, managed) || !same(anyUser_, anyUser);
  }
  if (changed) {
    NotificationCenter::defaultCenter().post(kUserDefaultsDidChangeNotification,
                                             static_cast<const UserDefaults*>(this));
  }
  return ok;
}

void LayeredUserDefaults::reloadSystemLayers() {
  std::lock_guard lock(mutex_);
  const Observed before = observedLocked();
  managed_ = store_->readManagedValues();
  anyUser_ = store_->readAnyUserValues();
  layersChangedLocked();
  deliverLocked(changedLocked(before));
}

bool LayeredUserDefaults::objectIsForced(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return managed_.contains(key);
}

std::optional<PropertyValue> LayeredUserDefaults::userValue(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return lookup(user_, key);
}

std::optional<PropertyValue> LayeredUserDefaults::anyUserValue(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return lookup(anyUser_, key);
}

ObserverHandle LayeredUserDefaults::observeKey(std::string_view key, KeyObserver handler) {
  auto entry = std::make_shared<KeyEntry>();
  entry->key = std::string(key);
  entry->handler = std::move(handler);
  return keyObservers_.add(std::move(entry));
}

std::optional<DefaultsError> LayeredUserDefaults::lastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

bool LayeredUserDefaults::hasPendingChanges() const {
  std::lock_guard lock(mutex_);
  return !pending_.empty();
}

std::optional<PropertyValue> LayeredUserDefaults::inForceLocked(std::string_view key) const {
  if (inForceStale_) {
    inForce_.clear();
    // Each layer over the one below it.
    for (const PropertyDictionary* layer : {&registration_, &user_, &managed_}) {
      for (const auto& [name, value] : *layer) inForce_.insert_or_assign(name, &value);
    }
    inForceStale_ = false;
  }
  const auto found = inForce_.find(key);
  if (found == inForce_.end()) return std::nullopt;
  return *found->second;
}

LayeredUserDefaults::Observed LayeredUserDefaults::observedLocked() const {
  Observed observed;
  for (auto& entry : keyObservers_.snapshot()) {
    auto value = inForceLocked(entry->key);
    observed.emplace_back(std::move(entry), std::move(value));
  }
  return observed;
}

LayeredUserDefaults::Observed LayeredUserDefaults::changedLocked(const Observed& before) const {
  Observed changed;
  for (const auto& [entry, old] : before) {
    auto now = inForceLocked(entry->key);
    if (now != old) changed.emplace_back(entry, std::move(now));
  }
  return changed;
}

void LayeredUserDefaults::deliverLocked(Observed changes) {
  if (changes.empty()) return;
  auto& main = DispatchQueue::main();
  for (auto& [entry, value] : changes) {
    main.async([entry = std::move(entry), value = std::move(value)] {
      if (entry->alive) entry->handler(value);
    });
  }
}

bool LayeredUserDefaults::flushLocked() {
  if (pending_.empty()) return true;
  auto written = store_->writeUserValues(pending_);
  if (!written) {
    recordLocked(written.error());
    // Retrying a value the store can never hold would block every later write.
    if (written.error().kind == DefaultsError::Kind::Unstorable) pending_.clear();
    return false;
  }
  pending_.clear();
  return true;
}

bool LayeredUserDefaults::readUserLocked() {
  auto stored = store_->readUserValues();
  userAsRead_ = stored && pending_.empty();
  layersChangedLocked();
  if (stored) {
    user_ = std::move(*stored);
    applyChanges(user_, pending_);
    return true;
  }
  recordLocked(stored.error());
  if (stored.error().kind == DefaultsError::Kind::Damaged) {
    user_.clear();
    applyChanges(user_, pending_);
  }
  return false;
}

void LayeredUserDefaults::recordLocked(const DefaultsError& error) { lastError_ = error; }

}  // namespace vigilix::platform
