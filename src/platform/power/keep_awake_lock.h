#pragma once

#include <expected>
#include <string>

#include "platform/power/power_assertions.h"

namespace vigilix::platform {

// One keep-awake lock as a value: it is in force from its making to its
// destruction. Assigning another lock lets this one go only after the other
// was taken, so protection has no gap. Move-only.
class KeepAwakeLock {
 public:
  // badArgument for an empty reason; unavailable when nobody can hold it.
  static std::expected<KeepAwakeLock, LockError> take(PowerAssertions& assertions, LockKind kind,
                                                      std::string reason);
  ~KeepAwakeLock();
  KeepAwakeLock(KeepAwakeLock&& other) noexcept;
  KeepAwakeLock& operator=(KeepAwakeLock&& other) noexcept;
  KeepAwakeLock(const KeepAwakeLock&) = delete;
  KeepAwakeLock& operator=(const KeepAwakeLock&) = delete;

  LockID id() const { return id_; }
  LockKind kind() const { return kind_; }
  const std::string& reason() const { return reason_; }
  // The system still holds it (a lock it let go or only failed to report is
  // not in force).
  bool inForce() const;
  // In force under exactly this kind and reason.
  bool holds(LockKind kind, const std::string& reason) const;

 private:
  KeepAwakeLock(PowerAssertions& assertions, LockID id, LockKind kind, std::string reason);
  void release();

  PowerAssertions* assertions_ = nullptr;
  LockID id_ = 0;
  LockKind kind_ = LockKind::systemSleep;
  std::string reason_;
};

}  // namespace vigilix::platform
