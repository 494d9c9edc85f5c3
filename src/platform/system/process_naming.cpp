#include "platform/system/process_naming.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace vigilix::platform {

namespace {

// The bytes of the file name the kernel keeps as a process's name.
constexpr std::size_t kKernelNameLength = 15;

std::string_view fileNameOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool kernelNameConfirms(std::string_view kernelName, std::string_view name) {
  return !name.empty() && (name == kernelName || (kernelName.size() == kKernelNameLength &&
                                                  name.starts_with(kernelName)));
}

// systemd's escapes in a unit name: "\xNN" stands for that byte.
std::string unescapedUnitText(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = 0;
    const char* digits = text.data() + i + 2;
    if (text.substr(i, 2) == "\\x" && i + 4 <= text.size() &&
        std::from_chars(digits, digits + 2, byte, 16).ptr == digits + 2) {
      plain.push_back(static_cast<char>(byte));
      i += 3;
    } else {
      plain.push_back(text[i]);
    }
  }
  return plain;
}

std::vector<std::string_view> dashFields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t dash = text.find('-');
    fields.push_back(text.substr(0, dash));
    if (dash == std::string_view::npos) return fields;
    text.remove_prefix(dash + 1);
  }
}

// The unified hierarchy's path ("0::"), else the one of systemd's named hierarchy.
std::string_view unitPath(std::string_view cgroupFile) {
  std::string_view named;
  while (!cgroupFile.empty()) {
    const std::size_t end = cgroupFile.find('\n');
    const std::string_view line = cgroupFile.substr(0, end);
    cgroupFile = end == std::string_view::npos ? std::string_view() : cgroupFile.substr(end + 1);
    if (line.starts_with("0::")) return line.substr(3);
    const std::size_t colon = line.find(':');
    if (colon != std::string_view::npos && line.substr(colon).starts_with(":name=systemd:")) {
      named = line.substr(colon + 14);
    }
  }
  return named;
}

}  // namespace

std::optional<std::string> executableName(std::string_view target) {
  std::string_view name = fileNameOf(target);
  constexpr std::string_view kDeleted = " (deleted)";
  if (name.ends_with(kDeleted)) name.remove_suffix(kDeleted.size());
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

bool isInterpreter(std::string_view programName) {
  static constexpr std::array<std::string_view, 19> kInterpreters = {
      "bash", "dash", "gjs",    "guile",   "java", "ksh", "lua",  "luajit", "mono", "node",
      "perl", "php",  "python", "Rscript", "ruby", "sh",  "wish", "tclsh",  "zsh"};
  // A version may follow the name: python3.11, perl5.36.0, lua5.4.
  const std::size_t end = programName.find_last_not_of("0123456789.");
  const std::string_view bare = programName.substr(0, end == std::string_view::npos ? 0 : end + 1);
  return std::find(kInterpreters.begin(), kInterpreters.end(), bare) != kInterpreters.end();
}

std::optional<std::string> launchedDesktopId(std::string_view cgroupFile) {
  std::string_view unit = fileNameOf(unitPath(cgroupFile));
  if (!unit.starts_with("app-")) return std::nullopt;
  unit.remove_prefix(4);
  std::vector<std::string_view> fields;
  if (unit.ends_with(".scope")) {
    unit.remove_suffix(6);
    fields = dashFields(unit);
    fields.pop_back();  // the launcher's random part
  } else if (unit.ends_with(".service")) {
    unit.remove_suffix(8);
    fields = dashFields(unit.substr(0, unit.find('@')));
  } else {
    return std::nullopt;
  }
  if (fields.empty()) return std::nullopt;
  // The first of several fields names the launcher; an id left unescaped keeps its dashes.
  if (fields.size() > 1) fields.erase(fields.begin());
  std::string id;
  for (const std::string_view field : fields) id.append(id.empty() ? "" : "-").append(field);
  id = unescapedUnitText(id);
  if (id.empty()) return std::nullopt;
  return id;
}

std::optional<std::string> processIdentifier(const ProcessFacts& facts,
                                             const LaunchLookups& lookups) {
  const std::optional<std::string> program =
      facts.executable ? executableName(*facts.executable) : std::nullopt;
  const std::string_view first = facts.arguments.empty() ? "" : fileNameOf(facts.arguments[0]);
  if (isInterpreter(program ? *program : first)) {
    // Started as its script, the process has the script's kernel name.
    if (!kernelNameConfirms(facts.kernelName, first)) {
      for (std::size_t i = 1; i < facts.arguments.size(); ++i) {
        const std::string_view script = fileNameOf(facts.arguments[i]);
        if (kernelNameConfirms(facts.kernelName, script)) return std::string(script);
      }
    }
    if (const auto cgroup = lookups.cgroupFile()) {
      auto desktopId = launchedDesktopId(*cgroup);
      if (desktopId && lookups.startsInterpreter(*desktopId)) return desktopId;
    }
  }
  if (program) return program;
  if (kernelNameConfirms(facts.kernelName, first)) return std::string(first);
  return std::nullopt;
}

}  // namespace vigilix::platform
