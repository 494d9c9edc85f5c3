#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vigilix {

// Keeps a hook's JSON input small whatever its size: the text of each string past its first
// `stringBytes` bytes is dropped, cut where a character starts and never inside an escape or
// between the halves of an escaped surrogate pair, so a pasted log leaves the short fields a hook
// reads whole and the input still parses. Kept bytes stop at `keptBytes`. Any bytes are safe
// input; not valid JSON stays not valid.
class VGXAgentInputShortener {
 public:
  static constexpr std::size_t stringBytes = 1024;

  explicit VGXAgentInputShortener(std::size_t keptBytes) : keptBytes_(keptBytes) {}

  // Takes the next bytes of the input, in the order they came.
  void add(std::span<const std::uint8_t> bytes);
  // False once the kept bytes reached their limit: more input changes nothing.
  bool wantsMore() const { return kept_.size() < keptBytes_; }
  const std::vector<std::uint8_t>& kept() const { return kept_; }

 private:
  void keep(std::uint8_t byte);

  const std::size_t keptBytes_;
  std::vector<std::uint8_t> kept_;
  bool inString_ = false;
  bool cutting_ = false;
  std::size_t stringLength_ = 0;
  int escapeLeft_ = 0;  // bytes of the escape still to come
  bool inUnicode_ = false;
  unsigned unicodeValue_ = 0;  // a \u escape's value so far
  bool afterHighSurrogate_ = false;
};

}  // namespace vigilix
