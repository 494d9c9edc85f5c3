#pragma once

#include <QString>
#include <Qt>
#include <optional>

#include "platform/ui/event.h"

namespace vigilix::platform {

// The model's key event for a key the toolkit reported: each key of the
// keyboard (letters, digits, punctuation, the keypad, the function and
// editing keys) by its key code, with the text it types. A key with no code
// here is known by its text alone (key code 0xFFFF). None for a key that
// types nothing and has no code (a lone modifier).
std::optional<Event> modelKeyEvent(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text);

}  // namespace vigilix::platform
