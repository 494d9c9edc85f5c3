#include "platform/dbus/logind_sender.h"

#include <utility>

#include "platform/buswire/bus_message.h"
#include "platform/buswire/match_rule.h"
#include "platform/dbus/bus_properties.h"
#include "platform/dbus/logind_names.h"

namespace vigilix::platform {

std::expected<std::unique_ptr<LogindSender>, BusError> LogindSender::follow(
    const BusConnection& bus, std::function<void(const std::string&)> changed) {
  std::unique_ptr<LogindSender> sender(new LogindSender(std::move(changed)));
  auto slot = bus.addMatch(*signalMatchRule(nameOwnerChanges(logind::kService)),
                           [self = sender.get()](BusArgumentReader& signal) {
                             auto owner = newNameOwner(signal, logind::kService);
                             if (!owner) return;
                             self->owner_ = std::move(*owner);
                             if (self->changed_) self->changed_(self->owner_);
                           });
  if (!slot) return std::unexpected(slot.error());
  sender->slot_ = std::move(*slot);
  // After the match: an owner that comes later is seen as a change.
  if (auto owner = readReply<std::string>(
          bus.call(busDaemonMethod("GetNameOwner"),
                   [](BusArgumentWriter& out) { out.string(logind::kService); }))) {
    sender->owner_ = std::move(*owner);
  }
  return sender;
}

bool LogindSender::sent(const BusArgumentReader& signal) const {
  return !owner_.empty() && signal.sender() == owner_;
}

}  // namespace vigilix::platform
