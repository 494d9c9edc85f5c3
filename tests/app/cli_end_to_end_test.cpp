// The built `vigilix` tool against the built application, as an agent's hooks run it.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "agenthooks/agent_tool.h"
#include "agenthooks/hook_command.h"
#include "agenthooks/hook_installer.h"
#include "agenthooks/hooks_file_format.h"
#include "app/app_end_to_end_fixture.h"
#include "cli/cli_bus_transport.h"
#include "dbus/answering_bus.h"
#include "platform/dbus/bus_connection.h"

namespace vigilix::testing {
namespace {

// A hook's input as the tool sent it, recorded (one folder a session, one file an event).
std::string recorded(const std::filesystem::path& file) {
  std::ifstream in(std::filesystem::path(VIGILIX_SOURCE_DIR) / "tests/agent_inputs" / file);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Claude Code 2.1.150 names no prompt in its hook input.
const std::string kPayload = recorded("claude-2.1.150/typed-during-turn/02-UserPromptSubmit.json");
const std::string kStop = recorded("claude-2.1.150/typed-during-turn/03-Stop.json");
const std::string kNextPrompt =
    recorded("claude-2.1.150/typed-during-turn/04-UserPromptSubmit.json");
const std::string kOtherSession = recorded("claude-2.1.150/turn/02-UserPromptSubmit.json");
const std::string kHoldID = "claude:533b02b8-5784-45e0-acd7-50097f9533f5";
const std::string kOtherHoldID = "claude:2dd64f65-fb6d-48db-929e-97f1ceef976f";

// Grok's hook input as its envelope carries it: camelCase, the event in snake case, and the
// turn's prompt id also on a turn that ends with an API error.
constexpr const char* kGrokPrompt =
    R"({"hookEventName":"user_prompt_submit","sessionId":"g1","cwd":"/home/ada/shop",)"
    R"("workspaceRoot":"/home/ada/shop","timestamp":"2026-08-27T14:32:25.782754+00:00",)"
    R"("promptId":"p1","permissionMode":"default","prompt":"<user_query>\nFix it\n</user_query>"})";
constexpr const char* kGrokStopFailure =
    R"({"hookEventName":"stop_failure","sessionId":"g1","cwd":"/home/ada/shop",)"
    R"("workspaceRoot":"/home/ada/shop","timestamp":"2026-08-27T14:33:02.118204+00:00",)"
    R"("promptId":"p1","error":"rate_limit","errorDetails":"429 from upstream",)"
    R"("lastAssistantMessage":"Rate limited."})";

class CLIEndToEndTest : public AppEndToEndFixture {
 protected:
  // The agent is Claude Code as npm installs it, in miniature: `node` running the package's
  // cli.js (a shell and a script under those names), which runs each hook in a shell of its own.
  CLIEndToEndTest() {
    std::filesystem::create_directories(home_ / "bin");
    std::filesystem::copy_file("/bin/sh", node_);
    std::filesystem::create_directories(cli_.parent_path());
    std::ofstream(cli_) << "/bin/sh -c \"printf '%s' '$1' | '" << VIGILIX_CLI_PROGRAM
                        << "' agent $2 --tool claude --vigilix-hook=v1\"\n"
                           "echo $? > \"$3\"\n"
                           "while :; do sleep 0.1; done\n";
  }

  // Runs the tool to the end: its exit status, what it printed in `output`.
  int tool(const std::vector<std::string>& arguments, std::string* output = nullptr) {
    std::vector<std::string> argv{VIGILIX_CLI_PROGRAM};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::filesystem::remove(home_ / "tool.log");
    TestChildProcess run(argv, home_ / "tool.log");
    const int status = run.wait();
    if (output) *output = readFile(home_ / "tool.log");
    return status;
  }

  // An agent that runs the hook with the payload on its standard input and then keeps working;
  // the hook has ended, with status 0, on return.
  std::unique_ptr<TestChildProcess> agentRunningHook(const std::string& verb,
                                                     const std::string& payload = kPayload) {
    const std::filesystem::path done = home_ / ("hook-" + verb);
    std::filesystem::remove(done);
    auto agent = std::make_unique<TestChildProcess>(
        std::vector<std::string>{node_.string(), cli_.string(), payload, verb, done.string()},
        home_ / "agent.log");
    EXPECT_TRUE(waitUntil([&] { return readFile(done) == "0\n"; }))
        << readFile(done) << readFile(home_ / "agent.log");
    return agent;
  }

  // The application's holds, by id and tool; null when it does not answer.
  nlohmann::json holds() {
    std::string output;
    if (tool({"holds", "--json"}, &output) != 0) return nullptr;
    nlohmann::json listed = nlohmann::json::object();
    for (const auto& hold : nlohmann::json::parse(output).value("holds", nlohmann::json::array())) {
      listed[hold["id"].get<std::string>()] = hold.value("tool", "");
    }
    return listed;
  }

  // Seconds left of each hold, by id.
  std::map<std::string, std::int64_t> secondsLeft() {
    std::string output;
    std::map<std::string, std::int64_t> left;
    if (tool({"holds", "--json"}, &output) != 0) return left;
    for (const auto& hold : nlohmann::json::parse(output).value("holds", nlohmann::json::array())) {
      left[hold["id"].get<std::string>()] = hold.value("expiresIn", std::int64_t{-1});
    }
    return left;
  }

  std::string hookLog() const { return readFile(home_ / ".local/state/vigilix/agent-hooks.json"); }

  // An agent as its native build runs, Claude Code unless named: a process whose file has the
  // agent's name, which runs each hook event's command in a shell of its own with the event on
  // standard input, and works on between events. Each numbered file in `requests_` asks for one
  // event: its input file, the hook's own support folder (empty: the usual one) and command.
  // `startedAs`, when given, is a link to the program that the agent is started by.
  std::unique_ptr<TestChildProcess> startAgent(const std::string& name = "claude",
                                               const std::filesystem::path& program = {},
                                               const std::filesystem::path& startedAs = {}) {
    std::filesystem::remove_all(requests_);
    std::filesystem::create_directories(requests_);
    events_ = 0;
    const std::filesystem::path file = program.empty() ? home_ / "bin" / name : program;
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file("/bin/sh", file, std::filesystem::copy_options::skip_existing);
    if (!startedAs.empty() && !std::filesystem::is_symlink(startedAs)) {
      std::filesystem::create_directories(startedAs.parent_path());
      std::filesystem::create_symlink(file, startedAs);
    }
    std::ofstream(home_ / "agent.sh")
        << "n=1\n"
           "while :; do\n"
           "  if [ -e \"$1/$n\" ]; then\n"
           "    { read -r input; read -r support; read -r command; } < \"$1/$n\"\n"
           "    with=''; [ -n \"$support\" ] && with=\"VIGILIX_AGENT_SUPPORT='$support' \"\n"
           "    /bin/sh -c \"$with$command < '$input'\"\n"
           "    echo $? > \"$1/$n.done\"\n"
           "    n=$((n + 1))\n"
           "  fi\n"
           "  sleep 0.05\n"
           "done\n";
    return std::make_unique<TestChildProcess>(
        std::vector<std::string>{(startedAs.empty() ? file : startedAs).string(),
                                 (home_ / "agent.sh").string(), requests_.string()},
        home_ / (name + ".log"));
  }

  // Has the agent run one hook event; true once its hook has ended with status 0.
  bool agentEvent(const std::string& command, const std::string& input,
                  const std::filesystem::path& support = {}) {
    const std::string number = std::to_string(++events_);
    const std::filesystem::path inputFile = home_ / ("input-" + number + ".json");
    std::ofstream(inputFile) << input;
    std::ofstream(home_ / "request") << inputFile.string() << '\n'
                                     << support.string() << '\n'
                                     << command << '\n';
    std::filesystem::rename(home_ / "request", requests_ / number);
    return waitUntil([&] { return readFile(requests_ / (number + ".done")) == "0\n"; });
  }
  bool claudeEvent(VGXHookVerb verb, const std::string& input,
                   const std::filesystem::path& support = {}) {
    return agentEvent(hookCommand(VGXAgentTool::claude, verb, VIGILIX_CLI_PROGRAM), input, support);
  }

  // A recorded input, naming this test's home for the recording's; the tool's transcript as its
  // hook found it, when kept beside the input, lies where the input names it.
  std::string atHome(const std::filesystem::path& file) {
    std::string input = recorded(file);
    const std::string recordedHome = "/home/ada/";
    for (auto at = input.find(recordedHome); at != std::string::npos;
         at = input.find(recordedHome, at)) {
      input.replace(at, recordedHome.size(), home_.string() + "/");
      at += home_.string().size() + 1;
    }
    std::filesystem::path transcript = file;
    transcript.replace_extension(".transcript.jsonl");
    if (std::filesystem::exists(transcript)) {
      const std::filesystem::path named = nlohmann::json::parse(input).value("transcript_path", "");
      std::filesystem::create_directories(named.parent_path());
      std::filesystem::copy_file(transcript, named,
                                 std::filesystem::copy_options::overwrite_existing);
    }
    return input;
  }

  const std::filesystem::path requests_ = home_ / "claude-requests";
  int events_ = 0;

  const std::filesystem::path node_ = home_ / "bin/node";
  const std::filesystem::path cli_ = home_ / "lib/node_modules/@anthropic-ai/claude-code/cli.js";
};

TEST_F(CLIEndToEndTest, AnAgentsHooksHoldWhileItWorks) {
  startApplication();
  ASSERT_TRUE(waitUntil([&] { return holds().is_object(); })) << readFile(home_ / "app.log");
  const nlohmann::json held = {{kHoldID, "claude"}};
  const nlohmann::json none = nlohmann::json::object();

  auto agent = agentRunningHook("start");
  EXPECT_TRUE(waitUntil([&] { return holds() == held; })) << hookLog();
  EXPECT_TRUE(waitUntil([&] { return listedInhibitors().find("Vigilix: ") != std::string::npos; }))
      << readFile(home_ / "app.log");
  // The hook's own shell has long ended; the hold is the agent's.
  std::string status;
  for (int round = 0; round < 3; ++round) EXPECT_EQ(tool({"status"}, &status), 0) << status;
  EXPECT_EQ(holds(), held) << hookLog();

  agentRunningHook("stop", kStop);
  EXPECT_TRUE(waitUntil([&] { return holds() == none; })) << hookLog();

  agent = agentRunningHook("start");
  ASSERT_TRUE(waitUntil([&] { return holds() == held; })) << hookLog();
  agent->stop(SIGKILL);
  EXPECT_TRUE(waitUntil([&] { return holds() == none; })) << hookLog();
  EXPECT_TRUE(waitUntil([&] { return listedInhibitors().find("Vigilix: ") == std::string::npos; }))
      << listedInhibitors();
}

TEST_F(CLIEndToEndTest, AnAddressNamingNoActionIsLogged) {
  startApplication();
  TestChildProcess unknown({VIGILIX_APP_PROGRAM, "vigilix:///frobnicate"}, home_ / "unknown.log");
  EXPECT_EQ(unknown.wait(), 0) << readFile(home_ / "unknown.log");
  EXPECT_TRUE(waitUntil([&] {
    return readFile(home_ / "app.log").find("vigilix:///frobnicate names no action") !=
           std::string::npos;
  })) << readFile(home_ / "app.log");
}

// Each tool version's recorded sessions, event by event, through the commands of the hooks file:
// after each event the session is held ('H') or not ('-'); an event that the file has no entry
// for runs nothing ('.'). A prompt typed during a turn is a turn of its own in Claude Code from
// 2.1.250 on (two of them one turn), or from 2.1.300 joins the running turn while a tool runs,
// which only its transcript tells apart: a Stop hands the hold on only to a prompt still queued
// there (or, with no transcript kept, to the next turn), and that turn's Stop ends it. It
// joins the running turn in Codex; a turn that ends with an API error is ended by
// Claude Code's StopFailure, and by no event in Codex (its hold ends at its lifetime). A row may
// end with the agent killed, Claude Code started by the full path of npm's command.
TEST_F(CLIEndToEndTest, EveryRecordedTurnIsHeldUntilItEnds) {
  struct Row {
    const char* session;  // a folder of recorded inputs
    const char* held;
    std::size_t events = 99;  // how many of the session's events run
    bool killedByFullPath = false;
  };
  const Row rows[] = {
      {"claude-2.0.77/turn", ".H--"},
      {"claude-2.0.77/typed-during-turn", ".H-H-H--"},
      {"claude-2.1.77/turn", ".H--"},
      {"claude-2.1.77/typed-during-turn", ".H-H-H--"},
      {"claude-2.1.77/big-prompt", ".H--"},
      {"claude-2.1.150/typed-during-turn", ".H-H-H--"},
      {"claude-2.1.150/typed-while-tool-runs", ".H-H-H--"},
      {"claude-2.1.150/auth-error", ".H--"},
      {"claude-2.1.250/typed-during-turn", ".HHH-H--"},
      {"claude-2.1.250/server-error", ".H--"},
      {"claude-2.1.300/typed-during-turn", ".HHH-H--"},
      {"claude-2.1.300/typed-while-tool-runs", ".HH-H-H--"},
      {"claude-2.1.300/two-typed-during-turn", ".HHHH-H-H--"},
      {"claude-2.1.346/turn", ".H--"},
      {"claude-2.1.346/typed-during-turn", ".HHH-H--"},
      {"claude-2.1.346/typed-while-tool-runs", ".HH-H-H--"},
      {"claude-2.1.346/two-typed-during-turn", ".HHHH-H-H--"},
      {"claude-2.1.346/auth-error", ".H--"},
      {"claude-2.1.346/big-prompt", ".H--"},
      {"claude-2.1.346/turn", ".H", 2, true},
      {"codex-0.116.0/turn", ".H-"},
      {"codex-0.116.0/big-prompt", ".H-"},
      {"codex-0.116.0/api-error", ".H"},
      {"codex-0.123.0/typed-during-turn", ".HH-H"},
      {"codex-0.171.0/turn", ".H--"},
      {"codex-0.171.0/typed-during-turn", ".HH-H--"},
      {"codex-0.171.0/big-prompt", ".H--"},
      {"codex-0.171.0/api-error", ".H-"},
      {"gemini-0.61.0/print", "H.-"},
  };
  startApplication();
  ASSERT_TRUE(waitUntil([&] { return holds().is_object(); })) << readFile(home_ / "app.log");
  const std::filesystem::path npm = home_ / ".npm-global";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.session);
    const std::string name = std::string(row.session).substr(0, std::string(row.session).find('-'));
    const VGXAgentTool tool = *agentToolFromRawValue(name);
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(VIGILIX_SOURCE_DIR) / "tests/agent_inputs" / row.session)) {
      if (entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::ranges::sort(files);
    files.resize(std::min(files.size(), row.events));
    ASSERT_EQ(files.size(), std::string_view(row.held).size());
    const std::string id =
        name + ":" + nlohmann::json::parse(recorded(files.front())).value("session_id", "");
    auto agent =
        row.killedByFullPath
            ? startAgent(name, npm / "lib/node_modules/@anthropic-ai/claude-code/bin/claude.exe",
                         npm / "bin/claude")
            : startAgent(name);
    for (std::size_t at = 0; at < files.size(); ++at) {
      const std::string file = files[at].filename().string();
      const std::string event = file.substr(3, file.size() - 3 - 5);
      const auto hooked = std::ranges::find(hookEvents(tool), event, &VGXHookEvent::name);
      char held = '.';
      if (hooked != hookEvents(tool).end()) {
        ASSERT_TRUE(
            agentEvent(hookCommand(tool, hooked->verb, VIGILIX_CLI_PROGRAM), atHome(files[at])))
            << file;
        held = holds().contains(id) ? 'H' : '-';
      }
      EXPECT_EQ(held, row.held[at]) << file << "\n" << hookLog();
    }
    if (row.killedByFullPath) {
      agent->stop(SIGKILL);
      EXPECT_TRUE(waitUntil([&] { return !holds().contains(id); }, std::chrono::seconds(5)))
          << hookLog();
    }
  }
}

// Grok runs the commands of the hooks file installed for it: a turn that ends with an API error
// ends its hold at the StopFailure.
TEST_F(CLIEndToEndTest, AGrokTurnThatFailsEndsAtItsStopFailure) {
  const std::filesystem::path file = hooksFileURL(VGXAgentTool::grok, home_);
  ASSERT_TRUE(VGXHookInstaller(VGXAgentTool::grok, file, VIGILIX_CLI_PROGRAM).install());
  const platform::json::Value hooks = (*readHooksDocument(readFile(file)))["hooks"];
  auto command = [&](const char* event) {  // empty: an event the file has no entry for
    return hooks.contains(event) ? hooks[event][0]["hooks"][0]["command"].get<std::string>() : "";
  };
  startApplication();
  ASSERT_TRUE(waitUntil([&] { return holds().is_object(); })) << readFile(home_ / "app.log");
  auto grok = startAgent("grok");

  ASSERT_TRUE(agentEvent(command("UserPromptSubmit"), kGrokPrompt)) << readFile(home_ / "grok.log");
  EXPECT_EQ(holds(), (nlohmann::json{{"grok:g1", "grok"}})) << hookLog();
  ASSERT_TRUE(agentEvent(command("StopFailure"), kGrokStopFailure));
  EXPECT_TRUE(
      waitUntil([&] { return holds() == nlohmann::json::object(); }, std::chrono::seconds(1)))
      << hookLog();
  EXPECT_EQ(hookLog().find("ignored"), std::string::npos) << hookLog();
}

// A turn's hold lives its length in time elapsed, whatever the wall clock does: after each step a
// one-second hold ends at the next sweep, and the turn's hold is still there with no more than
// its ten minutes left.
TEST_F(CLIEndToEndTest, AClaudeHoldLivesItsLengthWithTheClockSetAheadAndBack) {
  // Lapsed holds are ended every second rather than every 15 s: an end the step put off by an
  // hour still never comes.
  ScopedEnvironment sweep("VIGILIX_TEST_HOLD_SWEEP", "1");
  const auto fifo = startApplicationWithSteppedClock();
  auto claude = startAgent();
  ASSERT_TRUE(claudeEvent(VGXHookVerb::start, kPayload)) << readFile(home_ / "claude.log");
  std::ofstream steps(fifo);
  struct Row {
    const char* name;
    const char* step;
    const char* said;
  };
  const Row rows[] = {
      {"set ahead an hour", "+3600", "The clock was set ahead by 3600.0 s."},
      {"set back an hour", "-7200", "The clock was set back by 7200.0 s."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    stepClock(steps, row.step, row.said);
    if (HasFatalFailure()) return;
    ASSERT_EQ(tool({"hold", "--tool", "probe", "--ttl", "1"}), 0);
    EXPECT_TRUE(
        waitUntil([&] { return !secondsLeft().contains("probe:cli"); }, std::chrono::seconds(40)))
        << hookLog();
    const auto left = secondsLeft();
    ASSERT_TRUE(left.contains(kHoldID)) << hookLog();
    EXPECT_GT(left.at(kHoldID), 500);
    EXPECT_LE(left.at(kHoldID), 600);
  }
}

TEST_F(CLIEndToEndTest, APersonsStopOutlastsTheAgentsNextPrompts) {
  startApplication();
  ASSERT_TRUE(waitUntil([&] { return holds().is_object(); })) << readFile(home_ / "app.log");
  const nlohmann::json none = nlohmann::json::object();
  auto agent = agentRunningHook("start");
  ASSERT_TRUE(waitUntil([&] {
    return holds() == nlohmann::json{{kHoldID, "claude"}};
  })) << hookLog();

  TestChildProcess stop({VIGILIX_APP_PROGRAM, "vigilix:///deactivate"}, home_ / "stop.log");
  EXPECT_EQ(stop.wait(), 0) << readFile(home_ / "stop.log");
  EXPECT_TRUE(waitUntil([&] { return holds() == none; })) << hookLog();

  for (const std::string& prompt : {kNextPrompt, kPayload}) {
    SCOPED_TRACE(prompt);
    agent = agentRunningHook("start", prompt);
    EXPECT_EQ(holds(), none) << hookLog();
  }
  EXPECT_NE(hookLog().find(R"("result" : "stopped for this session")"), std::string::npos)
      << hookLog();

  // The agent's next session holds again.
  agent = agentRunningHook("start", kOtherSession);
  EXPECT_TRUE(waitUntil([&] {
    return holds() == nlohmann::json{{kOtherHoldID, "claude"}};
  })) << hookLog();
}

TEST_F(CLIEndToEndTest, WithoutTheApplicationHooksGoOnAndPeopleAreTold) {
  agentRunningHook("start");
  EXPECT_NE(hookLog().find(R"("result" : "no reply")"), std::string::npos) << hookLog();

  std::string output;
  EXPECT_EQ(tool({"status"}, &output), 3);
  EXPECT_EQ(output, "Vigilix didn't answer. Is the application running?\n");

  // A bus that refuses the tool: the person is told why.
  answerOnce(home_ / "refusing-bus", "REJECTED EXTERNAL\r\n", [&] {
    ScopedEnvironment busAddress("DBUS_SESSION_BUS_ADDRESS",
                                 "unix:path=" + (home_ / "refusing-bus").string());
    EXPECT_EQ(tool({"status"}, &output), 3);
  });
  EXPECT_EQ(output,
            "Vigilix can't be reached: the session bus refused this user (\"REJECTED EXTERNAL\"): "
            "Permission denied\n");
}

TEST_F(CLIEndToEndTest, ACommandRunThroughTheToolKeepsAwakeUntilItEnds) {
  startApplication();
  std::string status;
  ASSERT_TRUE(waitUntil([&] { return tool({"status"}, &status) == 0; })) << status;
  const std::string notAwake = status;
  const std::filesystem::path go = home_ / "go";
  TestChildProcess run({VIGILIX_CLI_PROGRAM, "run", "--", "sh", "-c",
                        "while [ ! -e '" + go.string() + "' ]; do sleep 0.05; done; exit 5"},
                       home_ / "run.log");
  EXPECT_TRUE(waitUntil([&] { return tool({"status"}, &status) == 0 && status != notAwake; }))
      << status << readFile(home_ / "run.log");
  EXPECT_TRUE(status.starts_with("Keeping awake")) << status;
  std::ofstream(go).close();
  EXPECT_EQ(run.wait(), 5) << readFile(home_ / "run.log");
  EXPECT_TRUE(waitUntil([&] { return tool({"status"}, &status) == 0 && status == notAwake; }))
      << status;

  // Signals sent to the tool end the command, whose status the tool takes.
  TestChildProcess interrupted({VIGILIX_CLI_PROGRAM, "run", "--", "sleep", "30"},
                               home_ / "interrupted.log");
  EXPECT_TRUE(waitUntil([&] { return tool({"status"}, &status) == 0 && status != notAwake; }));
  ::kill(interrupted.pid(), SIGINT);
  EXPECT_EQ(interrupted.wait(), 128 + SIGINT) << readFile(home_ / "interrupted.log");
}

// Ctrl-C at the terminal reaches the command once: the terminal sends it to the process group
// the command shares with the tool. A signal sent to the tool alone is passed on.
TEST_F(CLIEndToEndTest, ACtrlCAtTheTerminalReachesTheCommandOnce) {
  const std::filesystem::path record = home_ / "signals";
  const std::filesystem::path ready = home_ / "ready";
  const std::string script = "trap 'echo INT >> " + record.string() + "' INT; trap 'echo TERM >> " +
                             record.string() + "; exit 0' TERM; : > " + ready.string() +
                             "; while :; do sleep 0.05; done";
  int terminal = -1;
  const pid_t run = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (run == 0) {
    ::execl(VIGILIX_CLI_PROGRAM, VIGILIX_CLI_PROGRAM, "run", "--", "/bin/sh", "-c", script.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(run, 0);
  ASSERT_TRUE(waitUntil([&] { return std::filesystem::exists(ready); }));
  // Stopped, the tool can pass the terminal's signal on only after the command has taken it.
  int status = 0;
  ::kill(run, SIGSTOP);
  ASSERT_EQ(::waitpid(run, &status, WUNTRACED), run);
  ASSERT_EQ(::write(terminal, "\x03", 1), 1);
  EXPECT_TRUE(waitUntil([&] { return readFile(record) == "INT\n"; })) << readFile(record);
  ::kill(run, SIGCONT);
  ::kill(run, SIGTERM);
  ASSERT_EQ(::waitpid(run, &status, 0), run);
  EXPECT_EQ(readFile(record), "INT\nTERM\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ::close(terminal);
}

// --json gives one JSON document a script can read, without the protocol's own fields, or is
// refused in words.
TEST_F(CLIEndToEndTest, EveryVerbWithJSONPrintsOneDocument) {
  startApplication();
  struct Row {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::optional<std::string> printed;  // none: one JSON document
  };
  const Row rows[] = {
      {"hold", {"hold", "--tool", "codex", "--json"}, 0, std::nullopt},
      {"holds", {"holds", "--json"}, 0, std::nullopt},
      {"release", {"release", "codex:cli", "--json"}, 0, std::nullopt},
      // Whether the watch came before the command ended, the run says it once.
      {"run", {"run", "--json", "--", "true"}, 0, std::nullopt},
      {"help", {"help", "--json"}, 2, "\"--json\" has no JSON form of the help or the version.\n"},
      // What a hook runs always ends with 0; the hooks' log says why it did nothing.
      {"agent", {"agent", "start", "--tool", "claude", "--vigilix-hook=v1", "--json"}, 0, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::string output;
    EXPECT_EQ(tool(row.arguments, &output), row.status) << output;
    if (row.printed) {
      EXPECT_EQ(output, *row.printed);
      continue;
    }
    const nlohmann::json document = nlohmann::json::parse(output, nullptr, false);
    ASSERT_TRUE(document.is_object()) << output;
    EXPECT_TRUE(document.contains("status")) << output;
    for (const char* protocolOnly : {"v", "nonce", "epoch", "gen"}) {
      EXPECT_FALSE(document.contains(protocolOnly)) << output;
    }
  }
  EXPECT_NE(hookLog().find("has no JSON form of"), std::string::npos) << hookLog();
}

TEST_F(CLIEndToEndTest, WithoutTheApplicationACommandStillRuns) {
  struct Row {
    const char* program;
    int status;
  };
  for (const Row& row : {Row{"true", 0}, Row{"false", 1}}) {
    SCOPED_TRACE(row.program);
    std::string output;
    EXPECT_EQ(tool({"run", "--", row.program}, &output), row.status);
    EXPECT_EQ(output, "Vigilix didn't answer; running without keeping awake.\n");
  }
}

TEST_F(CLIEndToEndTest, WithNoOwnerOfTheApplicationsNameTheToolListensBriefly) {
  auto transport = VGXCLIBusTransport::open();
  ASSERT_TRUE(transport) << transport.error().description();
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ((*transport)
                ->exchange(
                    "n1|status|0|", [](const std::string&) { return true; }, 30),
            std::nullopt);
  // Well within the 30 s it would wait for a running application.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(15));
}

// Any program on the session bus may call Open: a flood of addresses is answered, those past
// the first are refused, and the application answers the tool right after.
TEST_F(CLIEndToEndTest, AFloodOfAddressesLeavesTheApplicationAnswering) {
  startApplication();
  std::string status;
  ASSERT_TRUE(waitUntil([&] { return tool({"status"}, &status) == 0; })) << status;
  // Under the sanitizers on a busy machine the bus and the application take many seconds over
  // the one big message.
  auto bus = platform::BusConnection::open(platform::BusKind::Session, 180'000'000);
  ASSERT_TRUE(bus) << bus.error().description();
  const std::vector<std::string> addresses(5'000, "vigilix:///toggle");
  const auto reply = bus->call(
      {"run.tarvo.vigilix", "/run/tarvo/vigilix", "org.freedesktop.Application", "Open"},
      [&](platform::BusArgumentWriter& out) { out.strings(addresses).emptyDictionary(); });
  ASSERT_TRUE(reply) << reply.error().description() << readFile(home_ / "app.log");
  // Once through the 64 toggles it took, it answers again (each is a real start or stop, slow
  // under the sanitizers).
  EXPECT_TRUE(waitUntil([&] { return tool({"status"}, &status) == 0; }, std::chrono::seconds(120)))
      << status << readFile(home_ / "app.log");
  EXPECT_NE(readFile(home_ / "app.log").find("Refused 4936 of the 5000 addresses of one Open"),
            std::string::npos)
      << readFile(home_ / "app.log");
}

// The tool posts as soon as the application's name has an owner; the application may still be
// launching then, and answers once it has.
TEST_F(CLIEndToEndTest, ARequestSentAsTheNameIsTakenIsAnswered) {
  sd_bus* raw = nullptr;
  ASSERT_GE(sd_bus_open_user(&raw), 0);
  const std::unique_ptr<sd_bus, sd_bus* (*)(sd_bus*)> watcher(raw, &sd_bus_flush_close_unref);
  bool taken = false;
  ASSERT_GE(sd_bus_add_match(
                raw, nullptr,
                "type='signal',sender='org.freedesktop.DBus',member='NameOwnerChanged',"
                "arg0='run.tarvo.vigilix'",
                [](sd_bus_message*, void* taken, sd_bus_error*) {
                  *static_cast<bool*>(taken) = true;
                  return 0;
                },
                &taken),
            0);
  app_.emplace(std::vector<std::string>{VIGILIX_APP_PROGRAM}, home_ / "app.log");
  ASSERT_TRUE(waitUntil(
      [&] {
        while (!taken && sd_bus_process(raw, nullptr) > 0) {
        }
        return taken;
      },
      std::chrono::seconds(30)));
  std::string status;
  EXPECT_EQ(tool({"status"}, &status), 0) << status << readFile(home_ / "app.log");
  EXPECT_TRUE(status.starts_with("Not keeping awake")) << status;
}

TEST(CLIInstallationTest, TheToolSitsWhereHooksLookForIt) {
  EXPECT_EQ(commandLineToolPath(VIGILIX_APP_PROGRAM), VIGILIX_CLI_PROGRAM);
}

}  // namespace
}  // namespace vigilix::testing
