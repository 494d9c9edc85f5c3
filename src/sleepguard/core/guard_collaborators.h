#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/property_value.h"
#include "sleepguard/core/guard_values.h"

namespace vigilix {

// The five collaborators of the sleep-guard core. The core calls them from
// its own lock, one call at a time; implementations need no locking of their
// own for the core's sake. Failures are returned as VGXGuardError, never
// thrown.

// The system sleep switch.
struct VGXPowerSettingRunner {
  virtual ~VGXPowerSettingRunner() = default;
  // Turns system sleep off (true) or back on (false).
  virtual std::expected<void, VGXGuardError> setSleepDisabled(bool disabled) = 0;
  // True when system sleep is currently disabled.
  virtual std::expected<bool, VGXGuardError> readSleepDisabled() = 0;
  // Ends other processes that keep sleep disabled; true when none are left.
  virtual bool killStrayDisablers() = 0;
  // Retries reaping children that turned sleep off; true when some remain.
  // Runners that start no children have none.
  virtual bool reapUnreapedChildren() { return false; }

  // Runners whose system lets go of the setting a while after it is asked
  // confirm turning sleep back on in the background, so the caller never
  // waits for it; until then the read-back answers false. Such a runner
  // makes this descriptor readable when a confirmation ends; -1 when every
  // answer is final at once.
  virtual int releaseFd() const { return -1; }
  // True when the confirmation that ended since the last call found the
  // setting still on (or could not tell). Never waits.
  virtual bool takeReleaseFailed() { return false; }
  // Waits for the confirmation under way, if any: true when it failed.
  virtual bool awaitReleaseFailed() { return false; }
};

// Power and thermal readings; none when they cannot be read.
struct VGXSensorSource {
  virtual ~VGXSensorSource() = default;
  virtual std::optional<VGXSensorSample> sample() = 0;
};

// Continuous nanoseconds count while the machine sleeps, absolute ones do
// not; their difference grows by the time slept. The boot session identifier
// is empty when unknown.
struct VGXGuardClock {
  virtual ~VGXGuardClock() = default;
  virtual std::uint64_t continuousNanoseconds() = 0;
  virtual std::uint64_t absoluteNanoseconds() = 0;
  virtual std::string bootSessionID() = 0;
};

// The guard's records in its state directory. Writes are atomic: a reader
// sees the old record or the new one. `quarantine` moves a damaged record
// aside, keeping it for inspection.
struct VGXGuardStore {
  virtual ~VGXGuardStore() = default;
  virtual VGXFileRead read(const VGXGuardFile& file) = 0;
  virtual std::expected<void, VGXGuardError> write(const VGXGuardFile& file,
                                                   const platform::Bytes& data) = 0;
  // A routine write whose loss in a crash of the machine costs nothing: as
  // atomic as `write`, but not flushed to the disk (each flush is a wait on
  // the disk, several wake-ups every 10 s while a lease is held).
  virtual std::expected<void, VGXGuardError> writeUnflushed(const VGXGuardFile& file,
                                                            const platform::Bytes& data) {
    return write(file, data);
  }
  // Marks a record with a time of the caller's clock, its contents untouched
  // (an update of the file's modification time: no data written, nothing
  // flushed); a write of the record clears the mark. `markOf` answers it,
  // none when the record is absent or unmarked. A store that keeps no marks
  // answers none.
  virtual std::expected<void, VGXGuardError> mark(const VGXGuardFile&, std::uint64_t) { return {}; }
  virtual std::optional<std::uint64_t> markOf(const VGXGuardFile&) { return std::nullopt; }
  // False only when the record surely did not change since this was last asked of it, so that
  // a record that seldom comes need not be read at every check. A store that cannot tell
  // answers true.
  virtual bool mayHaveChanged(const VGXGuardFile&) { return true; }
  virtual std::expected<void, VGXGuardError> remove(const VGXGuardFile& file) = 0;
  virtual std::expected<void, VGXGuardError> quarantine(const VGXGuardFile& file) = 0;
};

// The closed-lid policy of a user; none when the user has none, which the
// core treats like a policy that forbids the hold.
struct VGXGuardPolicySource {
  virtual ~VGXGuardPolicySource() = default;
  virtual std::optional<VGXGuardPolicy> policy(std::uint32_t uid) = 0;
};

}  // namespace vigilix

namespace vigilix {

// The io text with which `setSleepDisabled(true)` reports that a child it
// started could not be reaped; the core then requires `reapUnreapedChildren`
// to report none left before a clear counts.
inline constexpr std::string_view kDisablingChildNotReaped = "disabling child not reaped";

}  // namespace vigilix
