#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dbus/private_bus.h"
#include "dbus/test_child_process.h"
#include "testing/scoped_environment.h"

namespace vigilix::testing {

// One element of a window as a screen reader reads it.
struct AccessibleElement {
  std::string role;  // AT-SPI's role name ("push button")
  std::string name;
  std::string value;  // a number's value, else the text it holds
  std::string description;
  // Of enabled, focused, checked, selected, expandable, expanded, and "label for" (a label
  // tied to a control).
  std::vector<std::string> states;
  bool has(const std::string& state) const;
};

// The desktop's accessibility bus as a session has it: at-spi2-core's bus
// launcher on the session bus (which starts the accessibility bus and its
// registry), with a screen reader switched on through org.a11y.Status, as
// Orca does. It reads and acts through a reader of its own run with the
// system's python3 and libatspi, outside the program under test. Needs
// DISPLAY set; `folder` takes the logs. Throws std::runtime_error when the
// bus does not come up.
class AccessibleDesktop {
 public:
  AccessibleDesktop(const PrivateSessionBus& session, const std::filesystem::path& folder);

  // The program's windows' titles, once it has one.
  std::vector<std::string> windows() const;
  // The window titled `title`, then every element of it in the order read, once it has any.
  std::vector<AccessibleElement> elements(const std::string& title) const;
  // Presses the control `name` and follows the focus into the menu it opens,
  // as a screen reader hears it move: the menu (its states with "on screen"
  // when it lies wholly on the screen of this size, "under its button" when
  // it opened there), then its items; none when the focus goes into no menu.
  std::vector<AccessibleElement> menuOpenedBy(const std::string& title, const std::string& name,
                                              int screenWidth, int screenHeight) const;
  // Each of these waits for the element or window it names; false when it never shows or
  // the action fails.
  bool press(const std::string& title, const std::string& name) const;
  // Moves the keyboard focus to the control `name`, as a screen reader's focus command does.
  bool focus(const std::string& title, const std::string& name) const;
  // Selects the row of the window's first table, as the table offers it.
  bool selectRow(const std::string& title, int row) const;
  // Moves the window's scroll bar `fraction` of the way down.
  bool scroll(const std::string& title, double fraction) const;
  bool awaitGone(const std::string& title) const;
  std::string log() const;

 private:
  std::optional<std::string> probe(const std::vector<std::string>& arguments) const;
  std::vector<AccessibleElement> read(const std::vector<std::string>& arguments) const;

  std::filesystem::path folder_;
  ScopedEnvironment environment_;
  std::optional<TestChildProcess> launcher_;
};

}  // namespace vigilix::testing
