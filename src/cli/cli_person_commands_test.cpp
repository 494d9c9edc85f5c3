#include "cli/cli_person_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "testing/cli/cli_fake_application.h"

namespace vigilix {
namespace {

using testing::FakeApplication;

constexpr const char* kHot = "Paused because your computer is hot";

constexpr const char* kDoctorText =
    "Keep Awake: On (OK)\n"
    "Incidents: 2 recorded (Needs attention)\n";

TEST(CLIPersonCommandsTest, RepliesAreToldInWordsOrRaw) {
  using K = VGXCLICommandKind;
  using Command = VGXCLICommand;
  using Output = VGXCLIOutput;
  struct Row {
    const char* name;
    Command command;
    std::function<void(FakeApplication&)> arrange;
    Output output;
  };
  const auto none = [](FakeApplication&) {};
  const auto line = [](std::string text) { return text + "\n"; };
  const Row rows[] = {
      {"awake", Command{.kind = K::status},
       [](FakeApplication& app) { app.textReply = VGXCLIReply::status(true, "Claude Code"); },
       Output{.out = "Keeping awake: Claude Code\n"}},
      {"asleep, as JSON", Command{.kind = K::status, .json = true},
       [](FakeApplication& app) {
         app.textReply = VGXCLIReply::status(false, "Your computer can sleep");
       },
       Output{.out =
                  line(R"({"isAwake":false,"reason":"Your computer can sleep","status":"ok"})")}},
      {"watch", Command{.kind = K::watch, .pid = 12},
       [](FakeApplication& app) { app.textReply = VGXCLIReply::ok(); },
       Output{.out = "Keeping awake until process 12 ends.\n"}},
      {"watch held back by heat", Command{.kind = K::watch, .pid = 12},
       [](FakeApplication& app) {
         app.textReply = VGXCLIReply::ok();
         app.statusReply = VGXCLIReply::status(false, kHot);
       },
       Output{.exitCode = kCLIExitHeldBack,
              .err =
                  "Vigilix took it, but nothing keeps the computer awake now: Paused because your "
                  "computer is hot.\n"}},
      {"watch held back, as JSON", Command{.kind = K::watch, .pid = 12, .json = true},
       [](FakeApplication& app) {
         app.textReply = VGXCLIReply::ok();
         app.statusReply = VGXCLIReply::status(false, kHot);
       },
       Output{.exitCode = kCLIExitHeldBack,
              .out = line(R"({"isAwake":false,"reason":"Paused because your computer is hot",)"
                          R"("status":"heldBack"})")}},
      {"unwatch as JSON", Command{.kind = K::unwatch, .pid = 12, .json = true},
       [](FakeApplication& app) { app.textReply = VGXCLIReply::ok(); },
       Output{.out = "{\"status\":\"ok\"}\n"}},
      {"watch of a gone process", Command{.kind = K::watch, .pid = 12},
       [](FakeApplication& app) { app.textReply = VGXCLIReply::status(false, "It exited."); },
       Output{.exitCode = kCLIExitRefused, .err = "It exited.\n"}},
      {"unwatch refused by policy", Command{.kind = K::unwatch, .pid = 12},
       [](FakeApplication& app) { app.textReply = VGXCLIReply::policyDenied(); },
       Output{.exitCode = kCLIExitRefused,
              .err = "Your administrator's policy doesn't allow this.\n"}},
      {"holds", Command{.kind = K::holds},
       [](FakeApplication& app) {
         app.holds = {{.id = "claude:s1", .tool = "claude", .expiresIn = 598},
                      {.id = "x", .expiresIn = 0}};
       },
       Output{.out = "claude:s1  claude  598 s left\nx  -  0 s left\n"}},
      {"no holds", Command{.kind = K::holds}, none, Output{.out = "No agent holds.\n"}},
      {"doctor", Command{.kind = K::doctor}, none, Output{.out = kDoctorText}},
      {"doctor with an error line", Command{.kind = K::doctor},
       [](FakeApplication& app) {
         app.statuses[VGXCLIv2Verb::doctor] = VGXCLIv2Status::error;
         app.doctor = R"([{"detail":"Missing","fixActionID":"checkProtection",)"
                      R"("severity":"error","title":"Protection"}])";
       },
       Output{.exitCode = kCLIExitRefused, .out = "Protection: Missing (Error)\n"}},
      {"doctor as JSON: the lines are an array of their own",
       Command{.kind = K::doctor, .json = true},
       [](FakeApplication& app) {
         app.doctor = R"([{"detail":"On","severity":"ok","title":"Keep/Awake"}])";
       },
       Output{.out = line(R"({"doctor":[{"detail":"On","severity":"ok","title":"Keep/Awake"}],)"
                          R"("status":"ok"})")}},
      {"doctor with an error line, as JSON", Command{.kind = K::doctor, .json = true},
       [](FakeApplication& app) {
         app.statuses[VGXCLIv2Verb::doctor] = VGXCLIv2Status::error;
         app.doctor = std::nullopt;
       },
       Output{.exitCode = kCLIExitRefused,
              .out = line(R"({"message":"missing id","status":"error"})")}},
      {"doctor report that is no list of lines", Command{.kind = K::doctor},
       [](FakeApplication& app) { app.doctor = R"({"title":"Keep Awake"})"; },
       Output{.exitCode = kCLIExitRefused, .err = "Vigilix answered something unexpected.\n"}},
      {"doctor unknown to the application", Command{.kind = K::doctor},
       [](FakeApplication& app) {
         app.statuses[VGXCLIv2Verb::doctor] = VGXCLIv2Status::unknownVerb;
       },
       Output{.exitCode = kCLIExitRefused,
              .err = "The running Vigilix doesn't know this command.\n"}},
      {"hold", Command{.kind = K::hold, .tool = "codex", .id = "codex:cli"}, none,
       Output{.out = "Holding codex:cli for 600 s.\n"}},
      {"hold held back by heat", Command{.kind = K::hold, .tool = "codex", .id = "codex:cli"},
       [](FakeApplication& app) { app.statusReply = VGXCLIReply::status(false, kHot); },
       Output{.exitCode = kCLIExitHeldBack,
              .err =
                  "Vigilix took it, but nothing keeps the computer awake now: Paused because your "
                  "computer is hot.\n"}},
      {"hold refused, as JSON", Command{.kind = K::hold, .tool = "c", .id = "c:cli", .json = true},
       [](FakeApplication& app) {
         app.statuses[VGXCLIv2Verb::hold] = VGXCLIv2Status::policyDenied;
       },
       Output{.exitCode = kCLIExitRefused, .out = line(R"({"status":"policyDenied"})")}},
      {"hold held back, as JSON",
       Command{.kind = K::hold, .tool = "c", .id = "c:cli", .json = true},
       [](FakeApplication& app) { app.statusReply = VGXCLIReply::status(false, kHot); },
       Output{.exitCode = kCLIExitHeldBack,
              .out = line(R"({"isAwake":false,"reason":"Paused because your computer is hot",)"
                          R"("status":"heldBack"})")}},
      {"hold whose lock is not in force", Command{.kind = K::hold, .tool = "c", .id = "c:cli"},
       [](FakeApplication& app) {
         app.statusReply = VGXCLIReply::status(true, "Claude Code");
         app.doctor = R"([{"detail":"Lost","fixActionID":"checkProtection",)"
                      R"("severity":"error","title":"Protection"}])";
       },
       Output{.exitCode = kCLIExitHeldBack,
              .err = "Vigilix took it, but nothing keeps the computer awake now: Lost.\n"}},
      {"hold for an application too old", Command{.kind = K::hold, .tool = "c", .id = "c:cli"},
       [](FakeApplication& app) { app.statuses[VGXCLIv2Verb::hold] = VGXCLIv2Status::appTooOld; },
       Output{.exitCode = kCLIExitRefused,
              .err = "The running Vigilix is too old for this command. Update it.\n"}},
      {"hold stale twice", Command{.kind = K::hold, .tool = "c", .id = "c:cli"},
       [](FakeApplication& app) {
         app.stopAfterEpoch = true;
         app.statuses[VGXCLIv2Verb::hold] = VGXCLIv2Status::stale;
       },
       Output{.exitCode = kCLIExitRefused,
              .err = "Vigilix restarted or stopped keeping awake meanwhile. Try again.\n"}},
      {"hold too long to send",
       Command{.kind = K::hold, .tool = std::string(33, 't'), .id = "t:cli"}, none,
       Output{.exitCode = kCLIExitUsage,
              .err =
                  "The request is too long: a tool has at most 32 characters, an id and a label at "
                  "most 200.\n"}},
      {"release", Command{.kind = K::release, .id = "claude:s1"}, none,
       Output{.out = "Released claude:s1.\n"}},
      {"release refused", Command{.kind = K::release, .id = "claude:s1"},
       [](FakeApplication& app) { app.statuses[VGXCLIv2Verb::release] = VGXCLIv2Status::error; },
       Output{.exitCode = kCLIExitRefused, .err = "Vigilix refused the request: missing id\n"}},
      {"no application", Command{.kind = K::holds},
       [](FakeApplication& app) { app.running = false; },
       Output{.exitCode = kCLIExitNoAnswer, .err = kCLINoAnswerMessage}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeApplication app;
    row.arrange(app);
    VGXCLIClient client(app, 1, testing::countingNonces());
    EXPECT_EQ(runPersonCommand(row.command, client), row.output);
  }
}

TEST(CLIPersonCommandsTest, ReleaseEndsEveryHoldUnderTheID) {
  FakeApplication app;
  VGXCLIClient client(app, 1, testing::countingNonces());
  runPersonCommand({.kind = VGXCLICommandKind::release, .id = "claude"}, client);
  ASSERT_EQ(app.handled.size(), 1u);
  EXPECT_EQ(app.handled[0].id, "claude");
  EXPECT_EQ(app.handled[0].label, "session-end");
}

}  // namespace
}  // namespace vigilix
