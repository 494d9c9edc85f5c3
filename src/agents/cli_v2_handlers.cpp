#include "agents/cli_v2_handlers.h"

#include <utility>

namespace vigilix {

void VGXCLIv2Handlers::set(VGXCLIv2Verb verb, Handler handler) {
  auto shared = std::make_shared<const Handler>(std::move(handler));
  std::lock_guard lock(mutex_);
  handlers_[static_cast<std::size_t>(verb)] = std::move(shared);
}

std::shared_ptr<const VGXCLIv2Handlers::Handler> VGXCLIv2Handlers::find(VGXCLIv2Verb verb) const {
  std::lock_guard lock(mutex_);
  return handlers_[static_cast<std::size_t>(verb)];
}

}  // namespace vigilix
