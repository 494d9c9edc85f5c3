#include "settings/command_line_tool_row.h"

#include "platform/base/search_path.h"

namespace vigilix::VGXCommandLineToolRow {

std::string shellQuoted(const std::string& path) {
  std::string quoted = "'";
  for (char c : path) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string installCommand(const std::string& toolPath) {
  return "sudo ln -sf " + shellQuoted(toolPath) + " " + kLinkPath;
}

std::optional<std::string> rowCommand(const std::string& toolPath, const char* pathVariable,
                                      bool (*isExecutable)(const std::string& path)) {
  if (!isExecutable(toolPath)) return std::nullopt;
  auto slash = toolPath.rfind('/');
  std::string name = slash == std::string::npos ? toolPath : toolPath.substr(slash + 1);
  for (const std::string& folder : platform::searchPathFolders(pathVariable)) {
    if (isExecutable(folder + "/" + name)) return std::nullopt;
  }
  return installCommand(toolPath);
}

}  // namespace vigilix::VGXCommandLineToolRow
