#include "agentcontracts/agent_turn_queue.h"

#include <optional>
#include <system_error>

#include "platform/base/text.h"
#include "platform/crypto/sha256.h"
#include "platform/system/proc_values.h"

namespace vigilix::VGXAgentTurnQueue {

namespace {

// A prompt id is at most 128 characters of at most 4 bytes.
constexpr std::size_t kMaximumBytes = 640;

struct State {
  std::int64_t waiting = 0;
  bool handedOver = false;
  std::string last;
};

std::filesystem::path fileFor(std::string_view session, const std::filesystem::path& folder) {
  const std::string key = std::string(session) + "\nqueued turns";
  return folder / platform::sha256HexString(platform::sha256(key));
}

// A file that does not read as a state starts the session's queue over.
State parse(const std::optional<std::string>& bytes) {
  if (!bytes) return {};
  const std::string_view text = *bytes;
  const auto first = text.find(' ');
  const auto second = first == std::string_view::npos ? first : text.find(' ', first + 1);
  if (second == std::string_view::npos) return {};
  const auto waiting = platform::parseSigned(text.substr(0, first));
  const std::string_view handed = text.substr(first + 1, second - first - 1);
  if (!waiting || *waiting < 0 || (handed != "0" && handed != "1")) return {};
  return State{*waiting, handed == "1", std::string(text.substr(second + 1))};
}

std::string text(const State& state) {
  return std::to_string(state.waiting) + (state.handedOver ? " 1 " : " 0 ") + state.last;
}

// Within the 128 characters of a corr.
std::string handedOverName(const std::string& last) {
  return std::string(platform::prefixGraphemes("after:" + last, 128));
}

}  // namespace

std::expected<void, VGXAgentFileError> prompted(std::string_view session, const std::string& corr,
                                                const std::filesystem::path& folder) {
  return updateLockedFile(fileFor(session, folder), kMaximumBytes,
                          [&](const std::optional<std::string>& bytes)
                              -> std::expected<std::optional<std::string>, VGXAgentFileError> {
                            State state = parse(bytes);
                            // After a hand-over a prompt names the turn that runs, whether it
                            // is the handed-over one or a fresh one: a joined prompt left
                            // nothing to hand over to, and cannot be told apart.
                            if (corr == state.last && !state.handedOver) {
                              ++state.waiting;
                            } else {
                              state.waiting = 0;
                            }
                            state.handedOver = false;
                            state.last = corr;
                            return text(state);
                          });
}

std::expected<VGXAgentTurnStop, VGXAgentFileError> stopped(
    std::string_view session, const std::string& corr, const std::filesystem::path& folder,
    const std::function<std::optional<bool>()>& promptWaits) {
  VGXAgentTurnStop answer;
  auto updated =
      updateLockedFile(fileFor(session, folder), kMaximumBytes,
                       [&](const std::optional<std::string>& bytes)
                           -> std::expected<std::optional<std::string>, VGXAgentFileError> {
                         State state = parse(bytes);
                         if (state.handedOver && corr != state.last) {
                           // The handed-over turn's own Stop: nothing waits behind it.
                           answer = {false, handedOverName(state.last)};
                         } else if (state.waiting > 0 && corr == state.last &&
                                    (!promptWaits || promptWaits() != false)) {
                           // Prompts typed during one turn that still wait run as one turn
                           // after it: at most one turn follows.
                           answer = {true, handedOverName(state.last)};
                         } else {
                           answer = {false, corr};
                         }
                         state.waiting = 0;
                         state.handedOver = answer.handsOver;
                         return text(state);
                       });
  if (!updated) return std::unexpected(std::move(updated.error()));
  return answer;
}

void forget(std::string_view session, const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove(fileFor(session, folder), ignored);
}

}  // namespace vigilix::VGXAgentTurnQueue
