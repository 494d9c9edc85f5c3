#pragma once

#include <array>
#include <functional>
#include <memory>
#include <mutex>

#include "agents/cli_v2_records.h"

namespace vigilix {

// The handlers of the verbs one protocol server hands on, one per verb, set by those who
// answer them. Any thread: a handler is found under the table's lock and runs without it.
class VGXCLIv2Handlers {
 public:
  using Handler = std::function<VGXCLIv2Reply(const VGXCLIv2Request&)>;

  // Replaces any earlier handler of the verb; an empty handler stands for none.
  void set(VGXCLIv2Verb verb, Handler handler);
  // The verb's handler; none or empty when nobody answers it.
  std::shared_ptr<const Handler> find(VGXCLIv2Verb verb) const;

 private:
  mutable std::mutex mutex_;
  std::array<std::shared_ptr<const Handler>, kVGXCLIv2VerbCount> handlers_;
};

}  // namespace vigilix
