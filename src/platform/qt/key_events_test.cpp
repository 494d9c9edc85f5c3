#include "platform/qt/key_events.h"

#include <gtest/gtest.h>

#include <QKeySequence>

#include "menubar/global_shortcut_center.h"
#include "testing/test_platform.h"

namespace vigilix::platform {
namespace {

TEST(KeyEventsTest, ToolkitKeysBecomeTheModelsKeys) {
  struct Row {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    std::optional<std::uint16_t> code;
    std::string characters;
    std::uint64_t flags;
  };
  const Row rows[] = {
      {"Return", Qt::Key_Return, {}, "\r", KeyCode::Return, "\r", 0},
      {"keypad Enter is Return", Qt::Key_Enter, Qt::KeypadModifier, "\r", KeyCode::Return, "\r",
       ModifierFlags::NumericPad},
      {"Backspace deletes backward", Qt::Key_Backspace, {}, "\b", KeyCode::Delete, "\x7f", 0},
      {"Shift-Tab", Qt::Key_Backtab, Qt::ShiftModifier, "", KeyCode::Tab, "\t",
       ModifierFlags::Shift},
      {"an arrow types nothing", Qt::Key_Up, {}, "", KeyCode::UpArrow, "", 0},
      {"a digit is its key and its text", Qt::Key_7, {}, "7", 26, "7", 0},
      {"a letter is its key and its text", Qt::Key_K, {}, "k", 40, "k", 0},
      {"text beyond ASCII has no key of its own",
       Qt::Key_unknown,
       {},
       QString::fromUtf8("é"),
       0xFFFF,
       "é",
       0},
      {"Control with a letter names the letter", Qt::Key_W, Qt::ControlModifier, "\x17", 13, "w",
       ModifierFlags::Control},
      {"Control-Alt-K is the K key", Qt::Key_K, Qt::ControlModifier | Qt::AltModifier, "\x0b", 40,
       "k", ModifierFlags::Control | ModifierFlags::Option},
      {"Shift names the key by its shifted character", Qt::Key_Exclam,
       Qt::ControlModifier | Qt::ShiftModifier, "", 18, "",
       ModifierFlags::Control | ModifierFlags::Shift},
      {"a function key types nothing but is a key", Qt::Key_F9,
       Qt::ControlModifier | Qt::ShiftModifier, "", 101, "",
       ModifierFlags::Control | ModifierFlags::Shift},
      {"the keypad's digits are its own keys", Qt::Key_5, Qt::KeypadModifier, "5", 87, "5",
       ModifierFlags::NumericPad},
      {"Super is the command modifier", Qt::Key_K, Qt::MetaModifier, "k", 40, "k",
       ModifierFlags::Command},
      {"a lone modifier is no key", Qt::Key_Shift, Qt::ShiftModifier, "", std::nullopt, "", 0},
      {"a control character alone is no key", Qt::Key_unknown, {}, "\x01", std::nullopt, "", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto event = modelKeyEvent(row.key, row.modifiers, row.text);
    ASSERT_EQ(event.has_value(), row.code.has_value());
    if (!event) continue;
    EXPECT_EQ(event->keyCode, *row.code);
    EXPECT_EQ(event->characters, row.characters);
    EXPECT_EQ(event->modifierFlags, row.flags);
  }
}

// A key combination pressed in the recorder is shown as the toolkit writes
// the same combination, in the desktop's words.
TEST(KeyEventsTest, ARecordedShortcutReadsAsTheToolkitWritesIt) {
  testing::TestPlatform platform;
  struct Row {
    const char* name;
    QKeyCombination pressed;
    QString text;
  };
  const Row rows[] = {
      {"Ctrl+Alt+K", Qt::ControlModifier | Qt::AltModifier | Qt::Key_K, "\x0b"},
      {"Ctrl+Shift+F9", Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_F9, ""},
      {"Super+K", Qt::MetaModifier | Qt::Key_K, "k"},
      {"all four modifiers",
       Qt::MetaModifier | Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::Key_K,
       "K"},
      {"a digit", Qt::ControlModifier | Qt::Key_5, "5"},
      {"the keypad", Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_5, "5"},
      {"Space", Qt::ControlModifier | Qt::Key_Space, " "},
      {"Escape", Qt::AltModifier | Qt::Key_Escape, ""},
      {"Page Down", Qt::ControlModifier | Qt::Key_PageDown, ""},
      {"Delete", Qt::ControlModifier | Qt::Key_Delete, ""},
      {"punctuation", Qt::AltModifier | Qt::Key_Minus, "-"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto event = modelKeyEvent(row.pressed.key(), row.pressed.keyboardModifiers(), row.text);
    ASSERT_TRUE(event);
    EXPECT_EQ(
        VGXGlobalShortcutCenter::displayString(
            event->keyCode, event->modifierFlags & ModifierFlags::DeviceIndependentShortcutMask),
        QKeySequence(row.pressed).toString(QKeySequence::NativeText).toStdString());
  }
}

}  // namespace
}  // namespace vigilix::platform
