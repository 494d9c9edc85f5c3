#pragma once

#include <optional>

class QWidget;

namespace vigilix::platform {

// Makes `button` read as a disclosure (expandable, and expanded or collapsed
// as `expanded` says) to assistive technology, telling it of each change;
// none leaves a plain button. Once the button's accessible interface is
// made, it stays a disclosure or a plain button.
void showDisclosure(QWidget* button, std::optional<bool> expanded);

}  // namespace vigilix::platform
