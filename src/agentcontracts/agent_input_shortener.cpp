#include "agentcontracts/agent_input_shortener.h"

namespace vigilix {

namespace {

bool continuesCharacter(std::uint8_t byte) { return (byte & 0xC0) == 0x80; }

unsigned hexValue(std::uint8_t byte) {
  if (byte >= '0' && byte <= '9') return byte - '0';
  if (byte >= 'a' && byte <= 'f') return byte - 'a' + 10;
  if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
  return 0;
}

}  // namespace

void VGXAgentInputShortener::add(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t byte : bytes) {
    if (!wantsMore()) return;
    if (!inString_) {
      keep(byte);
      if (byte == '"') {
        inString_ = true;
        cutting_ = false;
        stringLength_ = 0;
        afterHighSurrogate_ = false;
      }
      continue;
    }
    if (escapeLeft_ > 0) {
      if (!inUnicode_ && byte == 'u') {
        inUnicode_ = true;
        escapeLeft_ = 4;
        unicodeValue_ = 0;
      } else if (inUnicode_) {
        unicodeValue_ = unicodeValue_ << 4 | hexValue(byte);
        if (--escapeLeft_ == 0) {
          inUnicode_ = false;
          afterHighSurrogate_ = unicodeValue_ >= 0xD800 && unicodeValue_ <= 0xDBFF;
        }
      } else {
        escapeLeft_ = 0;
        afterHighSurrogate_ = false;
      }
      if (!cutting_) keep(byte);
      ++stringLength_;
      continue;
    }
    if (byte == '"') {
      keep(byte);
      inString_ = false;
      continue;
    }
    // Cut only where a character starts, never inside one or between an escaped pair's halves.
    if (!cutting_ && stringLength_ >= stringBytes && !continuesCharacter(byte) &&
        !afterHighSurrogate_) {
      cutting_ = true;
    }
    if (byte == '\\') {
      escapeLeft_ = 1;
    } else if (!continuesCharacter(byte)) {
      afterHighSurrogate_ = false;
    }
    if (!cutting_) keep(byte);
    ++stringLength_;
  }
}

void VGXAgentInputShortener::keep(std::uint8_t byte) { kept_.push_back(byte); }

}  // namespace vigilix
