#include "platform/system/process_naming.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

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

// How an interpreter's arguments name what it runs: the letters of the short options that give
// it code instead of a file (in a bundle such as "-lc" too), and the options that take the next
// argument as their value.
struct ArgumentRules {
  std::string_view codeLetters;
  std::span<const std::string_view> codeOptions;
  std::span<const std::string_view> valueOptions;
};

const ArgumentRules& argumentRulesFor(std::string_view interpreter) {
  static constexpr std::string_view kNone[] = {""};
  static constexpr std::string_view kShellValues[] = {"-o", "-O",       "+o",
                                                      "+O", "--rcfile", "--init-file"};
  static constexpr std::string_view kPythonValues[] = {"-W", "-X", "-Q"};
  static constexpr std::string_view kNodeCode[] = {"--eval", "--print"};
  static constexpr std::string_view kNodeValues[] = {"-r", "--require", "--import", "--loader"};
  static constexpr std::string_view kRubyValues[] = {"-I", "-r"};
  static constexpr std::string_view kPhpValues[] = {"-c", "-d", "-z"};
  static constexpr std::string_view kOtherValues[] = {"-I"};
  static constexpr ArgumentRules kShell{"c", kNone, kShellValues};
  static constexpr ArgumentRules kPython{"cm", kNone, kPythonValues};
  static constexpr ArgumentRules kNode{"ep", kNodeCode, kNodeValues};
  static constexpr ArgumentRules kRuby{"e", kNone, kRubyValues};
  static constexpr ArgumentRules kPhp{"r", kNone, kPhpValues};
  static constexpr ArgumentRules kOther{"eE", kNone, kOtherValues};
  if (interpreter == "bash" || interpreter == "dash" || interpreter == "sh" ||
      interpreter == "ksh" || interpreter == "zsh") {
    return kShell;
  }
  if (interpreter == "python") return kPython;
  if (interpreter == "node") return kNode;
  if (interpreter == "ruby") return kRuby;
  if (interpreter == "php") return kPhp;
  return kOther;
}

bool isOneOf(std::string_view text, std::span<const std::string_view> options) {
  return !text.empty() && std::find(options.begin(), options.end(), text) != options.end();
}

// The file an interpreter's arguments give it to run, past its options: the script, or for java
// the archive of "-jar". Empty when it runs code given inline, a module or nothing.
std::string_view scriptArgument(const std::vector<std::string>& arguments,
                                std::string_view interpreter) {
  if (interpreter == "java") {
    // The class path and the main class name no file of the program's own.
    for (std::size_t i = 1; i + 1 < arguments.size(); ++i) {
      if (arguments[i] == "-jar") return arguments[i + 1];
    }
    return {};
  }
  const ArgumentRules& rules = argumentRulesFor(interpreter);
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--") return i + 1 < arguments.size() ? arguments[i + 1] : std::string_view();
    if (argument == "-" || isOneOf(argument, rules.codeOptions)) return {};
    if (isOneOf(argument, rules.valueOptions)) {
      ++i;
      continue;
    }
    if (argument.starts_with("--") || (argument.starts_with('+') && argument.size() > 1)) continue;
    if (!argument.starts_with('-')) return argument;
    // A bundle of single letters ("-lc") gives code when one of them does; a longer or mixed
    // option carries its own value ("-Wignore", "-Xmx512m").
    const std::string_view letters = argument.substr(1);
    const bool bundle =
        letters.size() <= 3 && std::all_of(letters.begin(), letters.end(), [](char c) {
          return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        });
    if (bundle && letters.find_first_of(rules.codeLetters) != std::string_view::npos) return {};
  }
  return {};
}

}  // namespace

std::string scriptNamed(const std::vector<std::string>& arguments, std::string_view interpreter) {
  return std::string(fileNameOf(scriptArgument(arguments, interpreterFamily(interpreter))));
}

std::optional<std::string> executableName(std::string_view target) {
  std::string_view name = fileNameOf(target);
  constexpr std::string_view kDeleted = " (deleted)";
  if (name.ends_with(kDeleted)) name.remove_suffix(kDeleted.size());
  if (name.empty()) return std::nullopt;
  return std::string(name);
}

std::string_view interpreterFamily(std::string_view programName) {
  static constexpr std::array<std::string_view, 19> kInterpreters = {
      "bash", "dash", "gjs",    "guile",   "java", "ksh", "lua",  "luajit", "mono", "node",
      "perl", "php",  "python", "Rscript", "ruby", "sh",  "wish", "tclsh",  "zsh"};
  // A version may follow the name: python3.11, perl5.36.0, lua5.4.
  const std::size_t end = programName.find_last_not_of("0123456789.");
  const std::string_view bare = programName.substr(0, end == std::string_view::npos ? 0 : end + 1);
  if (bare == "nodejs") return "node";
  const auto found = std::find(kInterpreters.begin(), kInterpreters.end(), bare);
  return found != kInterpreters.end() ? *found : std::string_view();
}

bool isInterpreter(std::string_view programName) { return !interpreterFamily(programName).empty(); }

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

std::optional<std::string> flatpakAppId(std::string_view cgroupFile) {
  constexpr std::string_view kPrefix = "app-flatpak-";
  constexpr std::string_view kSuffix = ".scope";
  std::string_view unit = fileNameOf(unitPath(cgroupFile));
  if (!unit.starts_with(kPrefix) || !unit.ends_with(kSuffix)) return std::nullopt;
  unit.remove_prefix(kPrefix.size());
  unit.remove_suffix(kSuffix.size());
  const std::size_t dash = unit.rfind('-');
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  return unescapedUnitText(unit.substr(0, dash));
}

std::optional<std::string> processIdentifier(const ProcessFacts& facts,
                                             const LaunchLookups& lookups) {
  const std::optional<std::string> program =
      facts.executable ? executableName(*facts.executable) : std::nullopt;
  const std::string_view first = facts.arguments.empty() ? "" : fileNameOf(facts.arguments[0]);
  const std::string_view interpreter = interpreterFamily(program ? *program : first);
  if (!interpreter.empty()) {
    // Started as its script, the process has the script's kernel name.
    if (!kernelNameConfirms(facts.kernelName, first)) {
      for (std::size_t i = 1; i < facts.arguments.size(); ++i) {
        const std::string_view script = fileNameOf(facts.arguments[i]);
        if (kernelNameConfirms(facts.kernelName, script)) return std::string(script);
      }
    }
    // Started through "env" or by hand, it has the interpreter's: its arguments name the file,
    // when they are the interpreter's own (not rewritten as a process title).
    if (program || kernelNameConfirms(facts.kernelName, first)) {
      const std::string_view script = fileNameOf(scriptArgument(facts.arguments, interpreter));
      if (!script.empty()) return std::string(script);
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
