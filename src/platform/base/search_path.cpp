#include "platform/base/search_path.h"

#include <unistd.h>

#include <string_view>

namespace vigilix::platform {

namespace {

std::string defaultSearchPath() {
  std::string path(::confstr(_CS_PATH, nullptr, 0), '\0');
  if (path.empty()) return "/bin:/usr/bin";
  ::confstr(_CS_PATH, path.data(), path.size());
  path.pop_back();
  return path;
}

}  // namespace

std::vector<std::string> searchPathFolders(const char* pathVariable) {
  const std::string value = pathVariable ? std::string(pathVariable) : defaultSearchPath();
  std::vector<std::string> folders;
  std::string_view rest = value;
  while (true) {
    const std::size_t end = rest.find(':');
    if (const auto folder = rest.substr(0, end); !folder.empty()) folders.emplace_back(folder);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return folders;
}

}  // namespace vigilix::platform
