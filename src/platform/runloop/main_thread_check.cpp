#include "platform/runloop/main_thread_check.h"

#include "platform/runloop/dispatch_queue.h"

namespace vigilix::platform {

void checkMainThread(std::source_location caller) {
  if (!DispatchQueue::isMainThread()) stopOffMainThread(caller);
}

}  // namespace vigilix::platform
