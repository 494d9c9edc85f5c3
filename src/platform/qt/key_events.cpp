#include "platform/qt/key_events.h"

#include <cstdint>
#include <string>

namespace vigilix::platform {

namespace {

// Keys without a code here are known by their text alone.
constexpr std::uint16_t kUnnamedKey = 0xFFFF;

struct NamedKey {
  int qtKey;
  std::uint16_t code;
  const char* characters;
};

constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Return, KeyCode::Return, "\r"},
    {Qt::Key_Enter, KeyCode::Return, "\r"},
    {Qt::Key_Tab, KeyCode::Tab, "\t"},
    {Qt::Key_Backtab, KeyCode::Tab, "\t"},
    {Qt::Key_Space, KeyCode::Space, " "},
    {Qt::Key_Backspace, KeyCode::Delete, "\x7f"},
    {Qt::Key_Escape, KeyCode::Escape, "\x1b"},
    {Qt::Key_Left, KeyCode::LeftArrow, ""},
    {Qt::Key_Right, KeyCode::RightArrow, ""},
    {Qt::Key_Down, KeyCode::DownArrow, ""},
    {Qt::Key_Up, KeyCode::UpArrow, ""},
    {Qt::Key_PageUp, KeyCode::PageUp, ""},
    {Qt::Key_PageDown, KeyCode::PageDown, ""},
    {Qt::Key_Delete, 117, ""},
    {Qt::Key_Insert, 114, ""},
    {Qt::Key_Home, KeyCode::Home, ""},
    {Qt::Key_End, KeyCode::End, ""},
};

// The function keys' codes, F1 to F20 in order.
constexpr std::uint16_t kFunctionKeys[] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                           103, 111, 105, 107, 113, 106, 64, 79,  80,  90};

// The main block's keys by the character they type on the US layout, and
// shifted (a shortcut with Shift reports the shifted character).
struct CharacterKey {
  char unshifted;
  char shifted;
  std::uint16_t code;
};

constexpr CharacterKey kCharacterKeys[] = {
    {'a', 'A', 0},   {'s', 'S', 1},  {'d', 'D', 2},   {'f', 'F', 3},  {'h', 'H', 4},
    {'g', 'G', 5},   {'z', 'Z', 6},  {'x', 'X', 7},   {'c', 'C', 8},  {'v', 'V', 9},
    {'b', 'B', 11},  {'q', 'Q', 12}, {'w', 'W', 13},  {'e', 'E', 14}, {'r', 'R', 15},
    {'y', 'Y', 16},  {'t', 'T', 17}, {'1', '!', 18},  {'2', '@', 19}, {'3', '#', 20},
    {'4', '$', 21},  {'6', '^', 22}, {'5', '%', 23},  {'=', '+', 24}, {'9', '(', 25},
    {'7', '&', 26},  {'-', '_', 27}, {'8', '*', 28},  {'0', ')', 29}, {']', '}', 30},
    {'o', 'O', 31},  {'u', 'U', 32}, {'[', '{', 33},  {'i', 'I', 34}, {'p', 'P', 35},
    {'l', 'L', 37},  {'j', 'J', 38}, {'\'', '"', 39}, {'k', 'K', 40}, {';', ':', 41},
    {'\\', '|', 42}, {',', '<', 43}, {'/', '?', 44},  {'n', 'N', 45}, {'m', 'M', 46},
    {'.', '>', 47},  {'`', '~', 50},
};

// The keypad's keys by their character.
constexpr CharacterKey kKeypadKeys[] = {
    {'.', 0, 65}, {'*', 0, 67}, {'+', 0, 69}, {'/', 0, 75}, {'-', 0, 78}, {'=', 0, 81},
    {'0', 0, 82}, {'1', 0, 83}, {'2', 0, 84}, {'3', 0, 85}, {'4', 0, 86}, {'5', 0, 87},
    {'6', 0, 88}, {'7', 0, 89}, {'8', 0, 91}, {'9', 0, 92},
};

// The key code of a key that types a character. Qt names such a key by its
// (upper-case) character, the shifted one where Shift is held.
std::uint16_t characterKeyCode(int qtKey, bool keypad) {
  if (qtKey < 0x20 || qtKey > 0x7e) return kUnnamedKey;
  const char typed = static_cast<char>(qtKey);
  if (keypad) {
    for (const CharacterKey& key : kKeypadKeys)
      if (key.unshifted == typed) return key.code;
  }
  const char lower = typed >= 'A' && typed <= 'Z' ? static_cast<char>(typed - 'A' + 'a') : typed;
  for (const CharacterKey& key : kCharacterKeys)
    if (key.unshifted == lower || key.shifted == typed) return key.code;
  return kUnnamedKey;
}

}  // namespace

std::optional<Event> modelKeyEvent(int qtKey, Qt::KeyboardModifiers modifiers,
                                   const QString& text) {
  std::uint64_t flags = 0;
  if (modifiers & Qt::ShiftModifier) flags |= ModifierFlags::Shift;
  if (modifiers & Qt::ControlModifier) flags |= ModifierFlags::Control;
  if (modifiers & Qt::AltModifier) flags |= ModifierFlags::Option;
  if (modifiers & Qt::MetaModifier) flags |= ModifierFlags::Command;
  if (modifiers & Qt::KeypadModifier) flags |= ModifierFlags::NumericPad;
  // Qt reports Shift-Tab as its own key; the model knows it as Tab with Shift.
  if (qtKey == Qt::Key_Backtab) flags |= ModifierFlags::Shift;
  for (const NamedKey& key : kNamedKeys) {
    if (key.qtKey == qtKey) return Event::key(key.code, key.characters, flags);
  }
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F20)
    return Event::key(kFunctionKeys[qtKey - Qt::Key_F1], "", flags);
  const std::uint16_t code = characterKeyCode(qtKey, modifiers & Qt::KeypadModifier);
  // With Control the toolkit reports a control character; the model wants
  // the letter, as a shortcut names it.
  if ((modifiers & Qt::ControlModifier) && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
    return Event::key(code, std::string(1, static_cast<char>('a' + (qtKey - Qt::Key_A))), flags);
  }
  // Control characters typed with a modifier are not text; a key with a
  // code still counts, as a shortcut takes it.
  if (text.isEmpty() || text.at(0).isNull() || text.at(0).category() == QChar::Other_Control) {
    if (code == kUnnamedKey) return std::nullopt;
    return Event::key(code, "", flags);
  }
  return Event::key(code, text.toStdString(), flags);
}

}  // namespace vigilix::platform
