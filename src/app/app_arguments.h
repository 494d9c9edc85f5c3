#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vigilix {

// What the program says and how it ends without running or reaching the application.
struct VGXAppArgumentsAnswer {
  int exitCode = 0;
  std::string out{};  // standard output
  std::string err{};  // standard error
  bool operator==(const VGXAppArgumentsAnswer&) const = default;
};

// --version and --help (-h) are answered by the program itself, and an option it does not
// know is refused: none of them is an address to hand to a running instance, nor a reason to
// start the application. None when every argument is an address.
std::optional<VGXAppArgumentsAnswer> answerArgumentsAlone(
    const std::vector<std::string>& arguments);

}  // namespace vigilix
