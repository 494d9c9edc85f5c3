#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace vigilix::platform {

// A value made when it is first read, then shared by every copy of what holds it: what costs a
// lookup (a calendar's time zone) and is seldom read is then made once, or never. One thread
// reads it.
template <typename T>
class OnFirstRead {
 public:
  // A value given as it stands.
  template <typename U = T>
  requires std::constructible_from<T, U&&> OnFirstRead(
      U&& value)  // NOLINT(google-explicit-constructor): stands in for T
      : state_(std::make_shared<State>(State{{}, T(std::forward<U>(value))})) {}

  static OnFirstRead made(std::function<T()> make) {
    return OnFirstRead(std::make_shared<State>(State{std::move(make), std::nullopt}));
  }

  const T& operator*() const {
    if (!state_->value) state_->value = state_->make();
    return *state_->value;
  }
  const T* operator->() const { return &**this; }

 private:
  struct State {
    std::function<T()> make;
    std::optional<T> value;
  };
  explicit OnFirstRead(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

}  // namespace vigilix::platform
