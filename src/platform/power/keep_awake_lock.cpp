#include "platform/power/keep_awake_lock.h"

#include <utility>

namespace vigilix::platform {

std::expected<KeepAwakeLock, LockError> KeepAwakeLock::take(PowerAssertions& assertions,
                                                            LockKind kind, std::string reason) {
  const auto id = assertions.take(kind, reason);
  if (!id) return std::unexpected(id.error());
  return KeepAwakeLock(assertions, *id, kind, std::move(reason));
}

KeepAwakeLock::KeepAwakeLock(PowerAssertions& assertions, LockID id, LockKind kind,
                             std::string reason)
    : assertions_(&assertions), id_(id), kind_(kind), reason_(std::move(reason)) {}

KeepAwakeLock::~KeepAwakeLock() { release(); }

KeepAwakeLock::KeepAwakeLock(KeepAwakeLock&& other) noexcept
    : assertions_(other.assertions_),
      id_(std::exchange(other.id_, 0)),
      kind_(other.kind_),
      reason_(std::move(other.reason_)) {}

KeepAwakeLock& KeepAwakeLock::operator=(KeepAwakeLock&& other) noexcept {
  if (this == &other) return *this;
  release();
  assertions_ = other.assertions_;
  id_ = std::exchange(other.id_, 0);
  kind_ = other.kind_;
  reason_ = std::move(other.reason_);
  return *this;
}

void KeepAwakeLock::release() {
  // A lock the system already let go answers notFound; either way it is gone.
  if (id_ != 0) (void)assertions_->release(std::exchange(id_, 0));
}

bool KeepAwakeLock::inForce() const { return id_ != 0 && assertions_->heldLock(id_).has_value(); }

bool KeepAwakeLock::holds(LockKind kind, const std::string& reason) const {
  return id_ != 0 && assertions_->heldLock(id_) == Lock{kind, reason};
}

}  // namespace vigilix::platform
