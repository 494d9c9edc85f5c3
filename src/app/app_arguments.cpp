#include "app/app_arguments.h"

#include <variant>

#include "app/application_info.h"
#include "core/dzl_version.h"

namespace vigilix {

namespace {

constexpr const char* kUsage =
    "Usage: vigilix-app [<address>...]\n"
    "       vigilix-app --version\n"
    "\n"
    "Starts Vigilix, or hands the vigilix: addresses to the running one\n"
    "(vigilix:///activate?minutes=5, vigilix://toggle). See vigilix-app(1).\n";

std::string version() {
  const auto info = applicationInfoDictionary();
  const auto found = info.find(kDZLShortVersionKey);
  const std::string* text =
      found == info.end() ? nullptr : std::get_if<std::string>(&found->second.value);
  return text ? *text : std::string();
}

}  // namespace

std::optional<VGXAppArgumentsAnswer> answerArgumentsAlone(
    const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (argument == "--version")
      return VGXAppArgumentsAnswer{.out = "vigilix-app " + version() + "\n"};
    if (argument == "--help" || argument == "-h") return VGXAppArgumentsAnswer{.out = kUsage};
  }
  for (const std::string& argument : arguments) {
    if (argument.starts_with("-")) {
      return VGXAppArgumentsAnswer{
          .exitCode = 2, .err = "vigilix-app: unknown option \"" + argument + "\"\n" + kUsage};
    }
  }
  return std::nullopt;
}

}  // namespace vigilix
