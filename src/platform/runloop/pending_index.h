#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vigilix::platform::detail {

// Where each pending entry of a work loop is, by its id. Ids come in rising order, so the index
// is an array kept sorted by appending: once it has grown to the backlog it allocates nothing,
// and a lookup is a binary search. A removed id leaves a mark until the marks are half the
// array, which keeps removal amortised constant.
template <typename Place>
class PendingIndex {
 public:
  using Id = std::uint64_t;

  // `id` is above every id added before.
  void add(Id id, Place place) { slots_.push_back(Slot{id, place, false}); }

  // Removes `id` and returns where it was; none when it is not pending.
  std::optional<Place> take(Id id) {
    const auto found = std::ranges::lower_bound(slots_, id, {}, &Slot::id);
    if (found == slots_.end() || found->id != id || found->gone) return std::nullopt;
    found->gone = true;
    ++gone_;
    const Place place = found->place;
    while (!slots_.empty() && slots_.back().gone) {
      slots_.pop_back();
      --gone_;
    }
    if (gone_ > slots_.size() / 2) {
      std::erase_if(slots_, [](const Slot& slot) { return slot.gone; });
      gone_ = 0;
    }
    return place;
  }

  std::size_t size() const { return slots_.size() - gone_; }
  bool empty() const { return size() == 0; }
  void clear() {
    slots_.clear();
    gone_ = 0;
  }

 private:
  struct Slot {
    Id id;
    Place place;
    bool gone;
  };
  std::vector<Slot> slots_;
  std::size_t gone_ = 0;
};

}  // namespace vigilix::platform::detail
