#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dbus/bus_connection.h"
#include "platform/dbus/bus_slot.h"
#include "platform/fs/unique_fd.h"

namespace vigilix::platform {

// Whether the colon list `list` ("idle:sleep") names `item` ("sleep").
bool colonListNames(std::string_view list, std::string_view item);

// One row of logind's ListInhibitors: `what` is a colon list ("sleep:idle"), `mode` "block" or
// "delay", `pid` the process that asked. Held as strings (`LogindInhibitor`), or read in place
// as views of the reply (`LogindInhibitorView`): valid while the reply is, so looked at and let go.
template <typename Text>
struct BasicLogindInhibitor {
  Text what;
  Text who;
  Text why;
  Text mode;
  std::uint32_t uid = 0;
  std::uint32_t pid = 0;

  // Whether the colon list `what` names `item` ("sleep" is in "idle:sleep").
  bool inhibits(std::string_view item) const { return colonListNames(what, item); }
  bool operator==(const BasicLogindInhibitor&) const = default;
};
using LogindInhibitor = BasicLogindInhibitor<std::string>;
using LogindInhibitorView = BasicLogindInhibitor<std::string_view>;

// Views of `rows`, valid while they are.
std::vector<LogindInhibitorView> viewsOf(const std::vector<LogindInhibitor>& rows);

// Whether `error` says logind is not running (or there is no system bus):
// no lock can be held then, by anyone.
bool logindIsNotRunning(const BusError& error);

// logind's inhibitor locks (org.freedesktop.login1.Manager).
class LogindInhibitors {
 public:
  virtual ~LogindInhibitors() = default;
  // Takes a lock; it lasts while the descriptor (close-on-exec) stays open.
  virtual std::expected<UniqueFd, BusError> inhibit(const std::string& what, const std::string& who,
                                                    const std::string& why,
                                                    const std::string& mode) = 0;
  virtual std::expected<std::vector<LogindInhibitor>, BusError> listInhibitors() = 0;
  // The same list without waiting for it: `done` runs on the main thread once logind answered
  // (here at once, unless the implementation can ask on the main loop), with rows valid while
  // it runs: what it keeps, it copies. Main thread.
  using Listed =
      std::function<void(const std::expected<std::vector<LogindInhibitorView>, BusError>&)>;
  virtual void listInhibitorsSoon(Listed done);
};

// Over the system bus (BusConnection::openSystem), one connection kept per
// calling thread (opened again when lost), so any thread may call; each call
// blocks for at most the bus call timeout.
// No system bus or no logind answers a BusError.
class LiveLogindInhibitors final : public LogindInhibitors {
 public:
  std::expected<UniqueFd, BusError> inhibit(const std::string& what, const std::string& who,
                                            const std::string& why,
                                            const std::string& mode) override;
  std::expected<std::vector<LogindInhibitor>, BusError> listInhibitors() override;
  // On the main loop's own system bus connection: one call, answered on the main thread.
  void listInhibitorsSoon(Listed done) override;

 private:
  std::optional<BusSlot> listing_;
};

}  // namespace vigilix::platform
