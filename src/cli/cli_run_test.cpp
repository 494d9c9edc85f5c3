#include "cli/cli_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "testing/cli/cli_fake_application.h"

namespace vigilix {
namespace {

TEST(CLIRunTest, TheCommandRunsAndItsStatusIsTheTools) {
  using Texts = std::vector<std::string>;
  struct Row {
    const char* name;
    Texts commandLine;
    bool applicationRunning;
    VGXCLIReply watchReply;
    std::optional<VGXCLIReply> statusReply;  // asked after a watch was taken
    int exitCode;
    std::string notes;
    Texts sent;
  };
  const Row rows[] = {
      {"watched while it runs", Texts{"sh", "-c", "exit 7"}, true, VGXCLIReply::ok(),
       VGXCLIReply::status(true, "sh"), 7, "",
       // Kept awake, the protection is asked whether the lock is in force.
       Texts{"n1|watch|PID|sh", "n2|status|PID|", R"({"nonce":"n3","v":2,"verb":"doctor"})",
             "n4|unwatch|PID|sh"}},
      {"held back by heat: told, watched all the same, the command's status",
       Texts{"sh", "-c", "exit 3"}, true, VGXCLIReply::ok(),
       VGXCLIReply::status(false, "Paused because your computer is hot"), 3,
       "Vigilix took it, but nothing keeps the computer awake now: Paused because your computer "
       "is hot.\n",
       Texts{"n1|watch|PID|sh", "n2|status|PID|", "n3|unwatch|PID|sh"}},
      {"a signal's end is 128 + the signal", Texts{"/bin/sh", "-c", "kill -TERM $$"}, true,
       VGXCLIReply::ok(), VGXCLIReply::status(true, "sh"), 143, "",
       Texts{"n1|watch|PID|sh", "n2|status|PID|", R"({"nonce":"n3","v":2,"verb":"doctor"})",
             "n4|unwatch|PID|sh"}},
      {"no answer, still run", Texts{"true"}, false, VGXCLIReply::ok(), std::nullopt, 0,
       kCLIRunWithoutAnswerMessage, Texts{"n1|watch|PID|true"}},
      {"a refused watch is told, the command still runs", Texts{"sh", "-c", "sleep 0.5"}, true,
       VGXCLIReply::status(false, "Process watching is off."), std::nullopt, 0,
       "Process watching is off.\n", Texts{"n1|watch|PID|sh"}},
      {"a command that cannot start", Texts{"/no/such/program"}, true, VGXCLIReply::ok(),
       std::nullopt, kCLIExitCannotRun,
       "vigilix: can't run \"/no/such/program\": No such file or directory\n", Texts{}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::FakeApplication application;
    application.running = row.applicationRunning;
    application.textReply = row.watchReply;
    application.statusReply = row.statusReply;
    VGXCLIClient client(application, 1, testing::countingNonces());
    std::string notes;
    const int exitCode =
        runWatched({.kind = VGXCLICommandKind::run, .commandLine = row.commandLine}, &client,
                   [&](const std::string& text) { notes += text; });
    EXPECT_EQ(exitCode, row.exitCode);
    EXPECT_EQ(notes, row.notes);
    std::vector<std::string> sent = application.sent;
    // The child's process id differs each run.
    for (std::string& request : sent) {
      if (!request.contains('|')) continue;
      const std::size_t first = request.find('|', request.find('|') + 1) + 1;
      request.replace(first, request.rfind('|') - first, "PID");
    }
    EXPECT_EQ(sent, row.sent);
  }
}

TEST(CLIRunTest, TheLabelIsTheProgramsName) {
  EXPECT_EQ(runLabel("/usr/bin/make"), "make");
  EXPECT_EQ(runLabel(std::string(250, 'x')), std::string(200, 'x'));
}

}  // namespace
}  // namespace vigilix
