#pragma once

#include <cstdlib>
#include <string>

namespace vigilix::testing {

// The program a screen test runs: the one this build made, else the one named
// in the environment variable `variable`, so that the rows can be run against
// another build of the program (an older one, to see them fail there).
inline std::string programUnderTest(const char* variable, const char* built) {
  const char* named = std::getenv(variable);
  return named && *named ? std::string(named) : std::string(built);
}

}  // namespace vigilix::testing
