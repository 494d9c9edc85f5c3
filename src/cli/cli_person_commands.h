#pragma once

#include <string>

#include "cli/cli_arguments.h"
#include "cli/cli_client.h"

namespace vigilix {

// Exit statuses of the commands a person runs.
inline constexpr int kCLIExitDone = 0;
inline constexpr int kCLIExitRefused = 1;
inline constexpr int kCLIExitUsage = 2;
inline constexpr int kCLIExitNoAnswer = 3;
// The application took the request, but a safety block (heat, the battery floor, the power-saver
// power profile) keeps the computer from being kept awake now, and the request counts once the
// block ends; or the lock it believes held is not in force.
inline constexpr int kCLIExitHeldBack = 4;

struct VGXCLIOutput {
  int exitCode = kCLIExitDone;
  std::string out{};  // for standard output
  std::string err{};  // for standard error
  bool operator==(const VGXCLIOutput&) const = default;
};

// Runs status, holds, doctor, hold, release, watch or unwatch and says the outcome in words, or
// with --json as one JSON document: the reply without what only the protocol reads (version,
// nonce, epoch, generation), or for status, watch and unwatch an
// object of the reply's fields. Help, agent and run are not handled here.
VGXCLIOutput runPersonCommand(const VGXCLICommand& command, VGXCLIClient& client);

// What a person is told when the application does not answer.
inline constexpr const char* kCLINoAnswerMessage =
    "Vigilix didn't answer. Is the application running?\n";

}  // namespace vigilix
