#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <type_traits>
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
      : state_(std::make_shared<Given>(T(std::forward<U>(value)))) {}

  // The maker lives in the one allocation with the value: a context of several such values is
  // built at every publish.
  template <std::invocable F>
  static OnFirstRead made(F&& make) {
    return OnFirstRead(std::make_shared<Made<std::decay_t<F>>>(std::forward<F>(make)));
  }

  const T& operator*() const {
    if (!state_->value) state_->value = state_->make();
    return *state_->value;
  }
  const T* operator->() const { return &**this; }

 private:
  struct State {
    virtual ~State() = default;
    virtual T make() = 0;
    std::optional<T> value;
  };
  struct Given final : State {
    explicit Given(T given) { this->value = std::move(given); }
    T make() override { return *this->value; }
  };
  template <typename F>
  struct Made final : State {
    explicit Made(F maker) : maker(std::move(maker)) {}
    T make() override { return maker(); }
    F maker;
  };
  explicit OnFirstRead(std::shared_ptr<State> state) : state_(std::move(state)) {}

  std::shared_ptr<State> state_;
};

}  // namespace vigilix::platform
