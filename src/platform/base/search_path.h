#pragma once

#include <string>
#include <vector>

namespace vigilix::platform {

// The folders of a PATH-like value, in order, empty entries left out. A null value (PATH unset,
// as in some activation environments) gives the system's default search path.
std::vector<std::string> searchPathFolders(const char* pathVariable);

}  // namespace vigilix::platform
