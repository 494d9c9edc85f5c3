#include "platform/power/logind_inhibitors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <tuple>

#include "platform/dbus/async_bus_connection.h"
#include "platform/dbus/logind_names.h"
#include "platform/runloop/main_thread_check.h"

namespace vigilix::platform {

bool logindIsNotRunning(const BusError& error) {
  return error.name.empty() || error.name == "org.freedesktop.DBus.Error.ServiceUnknown" ||
         error.name == "org.freedesktop.DBus.Error.NameHasNoOwner";
}

namespace {

MethodAddress managerMethod(const char* member) {
  return MethodAddress{logind::kService, logind::kPath, logind::kManager, member};
}

// The call failed on the way, not at logind: the connection is gone (the bus restarted).
bool connectionLost(const BusError& error) {
  return error.name.empty() && (error.code == ENOTCONN || error.code == ECONNRESET ||
                                error.code == EPIPE || error.code == ESHUTDOWN);
}

// Calls logind on this thread's kept connection: a new connection for every call cost the
// bus's greeting (authentication, Hello) and several more wake-ups at each look. A lost one
// is opened again, once.
std::expected<BusMessage, BusError> callManager(const char* member, const BusWrite& write = {}) {
  thread_local std::optional<BusConnection> kept;
  thread_local pid_t keptBy = 0;
  // A child after fork cannot use its parent's connection.
  if (keptBy != ::getpid()) kept.reset();
  for (int attempt = 0;; ++attempt) {
    if (!kept) {
      keptBy = ::getpid();
      auto bus = BusConnection::openSystem();
      if (!bus) return std::unexpected(bus.error());
      kept.emplace(std::move(*bus));
    }
    auto reply = kept->call(managerMethod(member), write);
    if (reply || attempt > 0 || !connectionLost(reply.error())) return reply;
    kept.reset();
  }
}

}  // namespace

bool colonListNames(std::string_view list, std::string_view item) {
  std::string_view rest = list;
  for (;;) {
    const std::size_t colon = rest.find(':');
    if (rest.substr(0, colon) == item) return true;
    if (colon == std::string_view::npos) return false;
    rest.remove_prefix(colon + 1);
  }
}

std::vector<LogindInhibitorView> viewsOf(const std::vector<LogindInhibitor>& rows) {
  std::vector<LogindInhibitorView> views;
  views.reserve(rows.size());
  for (const LogindInhibitor& row : rows) {
    views.push_back({row.what, row.who, row.why, row.mode, row.uid, row.pid});
  }
  return views;
}

void LogindInhibitors::listInhibitorsSoon(Listed done) {
  const auto rows = listInhibitors();
  if (!rows) {
    done(std::unexpected(rows.error()));
    return;
  }
  done(viewsOf(*rows));
}

std::expected<UniqueFd, BusError> LiveLogindInhibitors::inhibit(const std::string& what,
                                                                const std::string& who,
                                                                const std::string& why,
                                                                const std::string& mode) {
  auto reply = callManager("Inhibit", [&](BusArgumentWriter& out) {
    out.string(what).string(who).string(why).string(mode);
  });
  if (!reply) return std::unexpected(reply.error());
  BusArgumentReader answer(*reply);
  const int lent = answer.unixFd();
  if (!answer) return std::unexpected(answer.error());
  // The message owns `lent` and closes it with the reply; the lock must outlive both,
  // and must never pass to a child we start (it would keep the lock alive).
  UniqueFd lock(::fcntl(lent, F_DUPFD_CLOEXEC, 3));
  if (!lock.valid()) return std::unexpected(busErrorFromResult(-errno));
  return lock;
}

namespace {

// A row read in place: most rows are let go at once, so no text is copied out of the reply
// but what is kept.
using RowView = std::tuple<std::string_view, std::string_view, std::string_view, std::string_view,
                           std::uint32_t, std::uint32_t>;

}  // namespace

template <>
struct BusType<LogindInhibitorView> {
  static std::string signature() { return BusType<RowView>::signature(); }
  static LogindInhibitorView read(BusArgumentReader& in) {
    const auto [what, who, why, mode, uid, pid] = BusType<RowView>::read(in);
    return {what, who, why, mode, uid, pid};
  }
};

std::expected<std::vector<LogindInhibitor>, BusError> LiveLogindInhibitors::listInhibitors() {
  const auto reply = callManager("ListInhibitors");
  auto listed = readReply<std::vector<LogindInhibitorView>>(reply);
  if (!listed) return std::unexpected(std::move(listed.error()));
  std::vector<LogindInhibitor> rows;
  rows.reserve(listed->size());
  for (const LogindInhibitorView& row : *listed) {
    rows.push_back({std::string(row.what), std::string(row.who), std::string(row.why),
                    std::string(row.mode), row.uid, row.pid});
  }
  return rows;
}

// Well within the 30 s between two looks, so that a call is answered (or given up) before the
// next one replaces it.
constexpr std::uint64_t kListTimeoutMicroseconds = 10'000'000;

void LiveLogindInhibitors::listInhibitorsSoon(Listed done) {
  VIGILIX_DCHECK_MAIN_THREAD();
  auto bus = AsyncBusConnection::shared(BusKind::System);
  if (!bus) {
    done(std::unexpected(bus.error()));
    return;
  }
  auto call = (*bus)->callAsync(
      managerMethod("ListInhibitors"), {},
      [done](const BusReply& reply) { done(readReply<std::vector<LogindInhibitorView>>(reply)); },
      kListTimeoutMicroseconds);
  if (!call) {
    done(std::unexpected(call.error()));
    return;
  }
  listing_ = std::move(*call);
}

}  // namespace vigilix::platform
