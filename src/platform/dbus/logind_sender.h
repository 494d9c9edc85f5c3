#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "platform/dbus/bus_arguments.h"
#include "platform/dbus/bus_connection.h"
#include "platform/dbus/bus_slot.h"

namespace vigilix::platform {

// Who speaks for logind on one connection: the unique name that owns
// logind's well-known name now, followed through the bus's NameOwnerChanged.
// Any account may broadcast a signal on the system bus, and a match cannot
// name a well-known sender, so a logind signal counts only when `sent` says
// logind's present owner sent it.
class LogindSender {
 public:
  // Watches on `bus` and reads the present owner. `changed` runs from the
  // bus's processing each time the owner changes, with the new owner (empty
  // while logind is not running); not for the owner read here.
  static std::expected<std::unique_ptr<LogindSender>, BusError> follow(
      const BusConnection& bus, std::function<void(const std::string&)> changed = {});
  LogindSender(const LogindSender&) = delete;
  LogindSender& operator=(const LogindSender&) = delete;

  bool sent(const BusArgumentReader& signal) const;
  const std::string& owner() const { return owner_; }

 private:
  explicit LogindSender(std::function<void(const std::string&)> changed)
      : changed_(std::move(changed)) {}

  std::function<void(const std::string&)> changed_;
  BusSlot slot_;
  std::string owner_;  // empty while logind is not running
};

}  // namespace vigilix::platform
