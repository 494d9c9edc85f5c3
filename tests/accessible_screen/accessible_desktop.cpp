#include "accessible_desktop.h"

#include <atomic>
#include <sstream>
#include <stdexcept>

namespace vigilix::testing {

namespace {

std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(line);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!line.empty() && line.back() == separator) parts.emplace_back();
  return parts;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

}  // namespace

bool AccessibleElement::has(const std::string& state) const {
  for (const std::string& held : states)
    if (held == state) return true;
  return false;
}

AccessibleDesktop::AccessibleDesktop(const PrivateSessionBus& session,
                                     const std::filesystem::path& folder)
    : folder_(folder) {
  // What earlier programs of the test were told to do without the bus.
  environment_.set("NO_AT_BRIDGE", std::nullopt);
  environment_.set("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", std::nullopt);
  {
    // The launcher keeps the switches in the desktop's settings, whose store is not on a test's
    // bus: kept in its memory, they hold while it runs.
    const ScopedEnvironment memory("GSETTINGS_BACKEND", "memory");
    launcher_.emplace(std::vector<std::string>{"/usr/libexec/at-spi-bus-launcher"},
                      folder_ / "at-spi-bus-launcher.log");
  }
  const bool up = waitUntil([&] { return session.hasOwner("org.a11y.Bus"); });
  if (!up || !probe({"enable"}))
    throw std::runtime_error("the accessibility bus did not come up:\n" + log());
}

std::optional<std::string> AccessibleDesktop::probe(
    const std::vector<std::string>& arguments) const {
  static std::atomic<int> calls = 0;
  const std::filesystem::path output = folder_ / ("probe-" + std::to_string(++calls) + ".out");
  std::vector<std::string> argv{"/usr/bin/python3", VIGILIX_ATSPI_PROBE};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  TestChildProcess reader(argv, output);
  const int status = reader.wait();
  std::string text = readFile(output);
  if (status != 0) return std::nullopt;
  return text;
}

std::vector<std::string> AccessibleDesktop::windows() const {
  return lines(probe({"windows"}).value_or(""));
}

std::vector<AccessibleElement> AccessibleDesktop::read(
    const std::vector<std::string>& arguments) const {
  std::vector<AccessibleElement> found;
  for (const std::string& line : lines(probe(arguments).value_or(""))) {
    const auto fields = split(line, '|');
    if (fields.size() != 5) continue;  // a warning of the reader's libraries
    found.push_back({fields[0], fields[1], fields[2], fields[3], split(fields[4], ',')});
  }
  return found;
}

std::vector<AccessibleElement> AccessibleDesktop::elements(const std::string& title) const {
  return read({"tree", title});
}

std::vector<AccessibleElement> AccessibleDesktop::menuOpenedBy(const std::string& title,
                                                               const std::string& name,
                                                               int screenWidth,
                                                               int screenHeight) const {
  return read({"menu", title, name, std::to_string(screenWidth), std::to_string(screenHeight)});
}

bool AccessibleDesktop::press(const std::string& title, const std::string& name) const {
  return probe({"press", title, name}).has_value();
}

bool AccessibleDesktop::focus(const std::string& title, const std::string& name) const {
  return probe({"focus", title, name}).has_value();
}

bool AccessibleDesktop::selectRow(const std::string& title, int row) const {
  return probe({"select", title, std::to_string(row)}).has_value();
}

bool AccessibleDesktop::scroll(const std::string& title, double fraction) const {
  return probe({"scroll", title, std::to_string(fraction)}).has_value();
}

bool AccessibleDesktop::awaitGone(const std::string& title) const {
  return probe({"gone", title}).has_value();
}

std::string AccessibleDesktop::log() const {
  return "--- at-spi-bus-launcher\n" + readFile(folder_ / "at-spi-bus-launcher.log");
}

}  // namespace vigilix::testing
