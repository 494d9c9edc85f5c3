#include "agentcontracts/agent_transcript_queue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <string>
#include <thread>

#include "platform/fs/unique_fd.h"
#include "platform/json/json_reader.h"

namespace vigilix::VGXAgentTranscriptQueue {

namespace {

constexpr std::string_view kQueueType = "queue-operation";
constexpr auto kPollInterval = std::chrono::milliseconds(10);

struct Tail {
  std::string text;
  bool fromStart = false;
  off_t size = 0;
};

std::optional<std::string> textOf(const platform::json::Value& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

std::optional<Tail> readTail(const std::filesystem::path& transcript) {
  if (!transcript.is_absolute()) return std::nullopt;
  platform::UniqueFd fd(
      ::open(transcript.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat facts {};
  if (!fd.valid() || ::fstat(fd.get(), &facts) != 0 || !S_ISREG(facts.st_mode)) {
    return std::nullopt;
  }
  const auto size = static_cast<std::size_t>(facts.st_size);
  const std::size_t start = size > tailBytes ? size - tailBytes : 0;
  Tail tail{std::string(size - start, '\0'), start == 0, facts.st_size};
  std::size_t have = 0;
  while (have < tail.text.size()) {
    const ssize_t count = ::pread(fd.get(), tail.text.data() + have, tail.text.size() - have,
                                  static_cast<off_t>(start + have));
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::nullopt;
    if (count == 0) break;  // cut short while read: what was there counts
    have += static_cast<std::size_t>(count);
  }
  tail.text.resize(have);
  return tail;
}

std::optional<off_t> sizeOf(const std::filesystem::path& transcript) {
  struct stat facts {};
  if (::lstat(transcript.c_str(), &facts) != 0) return std::nullopt;
  return facts.st_size;
}

}  // namespace

std::optional<std::size_t> promptsWaiting(std::string_view text, bool fromStart) {
  if (!fromStart) {
    const auto cut = text.find('\n');
    text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
  }
  bool queued = false;
  std::deque<std::string> waiting;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.find(kQueueType) == std::string_view::npos) continue;
    // A line still being written reads as no JSON and counts for nothing.
    const auto entry = platform::json::parse(line);
    if (!entry || !entry->is_object() || textOf(*entry, "type") != kQueueType) continue;
    const auto operation = textOf(*entry, "operation");
    if (!operation) continue;
    queued = true;
    const auto content = textOf(*entry, "content");
    if (*operation == "enqueue") {
      waiting.push_back(content.value_or(""));
    } else if (*operation == "dequeue" || (*operation == "remove" && !content)) {
      if (!waiting.empty()) waiting.pop_front();
    } else if (*operation == "remove") {
      // One that left the queue before the text began is not waiting either.
      if (const auto found = std::ranges::find(waiting, *content); found != waiting.end()) {
        waiting.erase(found);
      }
    }
  }
  if (!queued) return std::nullopt;
  return waiting.size();
}

std::optional<std::size_t> promptsWaiting(const std::filesystem::path& transcript,
                                          std::chrono::milliseconds settle) {
  const auto deadline = std::chrono::steady_clock::now() + settle;
  auto tail = readTail(transcript);
  if (!tail) return std::nullopt;
  auto waiting = promptsWaiting(tail->text, tail->fromStart);
  while (waiting.value_or(0) > 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
    if (sizeOf(transcript) == tail->size) continue;
    auto grown = readTail(transcript);
    if (!grown) break;
    tail = std::move(grown);
    waiting = promptsWaiting(tail->text, tail->fromStart);
  }
  return waiting;
}

}  // namespace vigilix::VGXAgentTranscriptQueue
