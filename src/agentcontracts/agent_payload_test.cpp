#include "agentcontracts/agent_payload.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vigilix {
namespace {

std::optional<VGXAgentParsedHook> parseText(const std::string& text, std::string_view tool) {
  return VGXAgentPayload::parse(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), tool);
}

// Derived from what each tool writes to a hook's standard input: made-up payloads for each rule,
// then each tool's own, field for field as its documentation and captured runs show it (only ids,
// paths and texts are made up). Claude Code and Cursor name no prompt; Grok's Stop at shutdown
// names none either.
TEST(AgentPayloadTest, DerivesHoldCorrelationAndSessionFromWhatTheToolsSend) {
  const std::string longSession(300, 's');
  const std::string longPrompt(200, 'p');
  const VGXAgentParsedHook claude{"claude:5adbc8ef-f338-4bfe-bd6a-2ffa470df18d",
                                  "92d4f633-0dfb-48bd-a8c3-d23a57283551",
                                  "5adbc8ef-f338-4bfe-bd6a-2ffa470df18d",
                                  "/home/ada/.claude/projects/-home-ada-work/"
                                  "5adbc8ef-f338-4bfe-bd6a-2ffa470df18d.jsonl"};
  const VGXAgentParsedHook codex{"codex:019d036d-b1a0-7c43-9e2f-3f0a5d1c8e77",
                                 "019d036d-c7fa-72d2-b6fd-78878bfe34e4",
                                 "019d036d-b1a0-7c43-9e2f-3f0a5d1c8e77", ""};
  const VGXAgentParsedHook grok{"grok:01a043a2-5c7e-7d11-8f3b-2b9e4a6c0d15",
                                "1f28e0e5-3a9c-4b62-a0d7-6e5f1c2b8d49",
                                "01a043a2-5c7e-7d11-8f3b-2b9e4a6c0d15", ""};
  const VGXAgentParsedHook cursor{"cursor:cdefee2d-2727-4b73-bf77-d9d830f31d2a", std::nullopt,
                                  "cdefee2d-2727-4b73-bf77-d9d830f31d2a", ""};
  struct Row {
    const char* name;
    const char* tool;
    std::string payload;
    std::optional<VGXAgentParsedHook> parsed;
  };
  const Row rows[] = {
      {"cursor prefers its conversation", "cursor",
       R"({"conversation_id":"c1","session_id":"s1","prompt_id":"p"})",
       VGXAgentParsedHook{"cursor:c1", std::nullopt, "c1", ""}},
      {"claude with a subagent", "claude",
       R"({"session_id":"abc","prompt_id":"p7","agent_id":"sub"})",
       VGXAgentParsedHook{"claude:abc:sub", "p7", "abc", ""}},
      {"an empty text gives way to a number", "claude", R"({"session_id":"","sessionId":12})",
       VGXAgentParsedHook{"claude:12", std::nullopt, "12", ""}},
      {"numbers and Booleans in their own text", "codex",
       R"({"session_id":2.5,"turnId":true,"agentId":-7})",
       VGXAgentParsedHook{"codex:2.5:-7", "1", "2.5", ""}},
      {"grok looks at promptId first", "grok",
       R"({"sessionId":"g","prompt_id":"b","promptId":"a"})",
       VGXAgentParsedHook{"grok:g", "a", "g", ""}},
      {"gemini has no correlation", "gemini", R"({"session_id":"m","prompt_id":"p"})",
       VGXAgentParsedHook{"gemini:m", std::nullopt, "m", ""}},
      {"long values are cut", "claude",
       R"({"session_id":")" + longSession + R"(","prompt_id":")" + longPrompt + R"("})",
       VGXAgentParsedHook{"claude:" + longSession.substr(0, 193), longPrompt.substr(0, 128),
                          longSession, ""}},
      {"characters are cut whole", "claude",
       R"({"session_id":"s","prompt_id":")" + std::string(127, 'p') + "e\u0301" + R"("})",
       VGXAgentParsedHook{"claude:s", std::string(127, 'p') + "e\u0301", "s", ""}},
      {"objects and lists are not values", "claude", R"({"session_id":{"a":1},"sessionId":[1]})",
       std::nullopt},
      {"no session", "claude", R"({"prompt_id":"p"})", std::nullopt},
      {"empty input", "claude", "", std::nullopt},
      {"not an object", "claude", R"(["session_id"])", std::nullopt},
      {"not JSON", "claude", R"({"session_id":"s")", std::nullopt},
      {"claude 2.1.346 prompt typed during a turn", "claude",
       R"({"session_id":"5adbc8ef-f338-4bfe-bd6a-2ffa470df18d","transcript_path":"/home/ada/.claude/)"
       R"(projects/-home-ada-work/5adbc8ef-f338-4bfe-bd6a-2ffa470df18d.jsonl","cwd":"/home/ada/work")"
       R"(,"prompt_id":"92d4f633-0dfb-48bd-a8c3-d23a57283551","permission_mode":"auto","hook_event_n)"
       R"(ame":"UserPromptSubmit","prompt":"QUEUEDTWO now run the whole suite"}
)",
       claude},
      {"codex stop", "codex",
       R"({"cwd":"/home/ada/src/shop","hook_event_name":"Stop","last_assistant_message":"Done.",)"
       R"("model":"gpt-5-codex","permission_mode":"default",)"
       R"("session_id":"019d036d-b1a0-7c43-9e2f-3f0a5d1c8e77","stop_hook_active":false,)"
       R"("transcript_path":null,"turn_id":"019d036d-c7fa-72d2-b6fd-78878bfe34e4"})",
       codex},
      {"grok prompt", "grok",
       R"({"hookEventName":"user_prompt_submit","sessionId":"01a043a2-5c7e-7d11-8f3b-2b9e4a6c0d15",)"
       R"("cwd":"/home/ada/src/shop","workspaceRoot":"/home/ada/src/shop",)"
       R"("timestamp":"2026-08-27T14:32:25.782754+00:00",)"
       R"("promptId":"1f28e0e5-3a9c-4b62-a0d7-6e5f1c2b8d49","permissionMode":"default",)"
       R"("prompt":"<user_query>\nFix the cart test\n</user_query>"})",
       grok},
      {"grok stop at shutdown", "grok",
       R"({"hookEventName":"stop","sessionId":"01a043a2-5c7e-7d11-8f3b-2b9e4a6c0d15",)"
       R"("cwd":"/home/ada/src/shop","workspaceRoot":"/home/ada/src/shop",)"
       R"("timestamp":"2026-08-27T14:40:11.031298+00:00","permissionMode":"default",)"
       R"("reason":"shutdown","stopHookActive":false})",
       VGXAgentParsedHook{grok.holdID, std::nullopt, grok.session, ""}},
      {"cursor stop", "cursor",
       R"({"conversation_id":"cdefee2d-2727-4b73-bf77-d9d830f31d2a",)"
       R"("generation_id":"26b45fb6-bdea-439c-b2dc-5e97ee00ecea","model":"claude-4.5-sonnet",)"
       R"("hook_event_name":"stop","cursor_version":"2.0.77",)"
       R"("workspace_roots":["/home/ada/src/shop"],"user_email":"ada@example.org",)"
       R"("transcript_path":null,"status":"completed","loop_count":0})",
       cursor},
      {"codex 0.171 prompt", "codex",
       R"({"session_id":"01a26c82-b568-73e3-b443-42171df4c51e","turn_id":"01a26c83-11ae-72c3-aa4d-13)"
       R"(4c023e1b7a","transcript_path":"/home/ada/.codex/sessions/2026/12/12/rollout-2026-12-12T23-)"
       R"(07-15-01a26c82-b568-73e3-b443-42171df4c51e.jsonl","cwd":"/home/ada/work","hook_event_name")"
       R"(:"UserPromptSubmit","model":"gpt-5.1-codex","permission_mode":"bypassPermissions","prompt")"
       R"(:"SLOWTURN look again"})",
       VGXAgentParsedHook{
           "codex:01a26c82-b568-73e3-b443-42171df4c51e", "01a26c83-11ae-72c3-aa4d-134c023e1b7a",
           "01a26c82-b568-73e3-b443-42171df4c51e",
           "/home/ada/.codex/sessions/2026/12/12/"
           "rollout-2026-12-12T23-07-15-01a26c82-b568-73e3-b443-42171df4c51e.jsonl"}},
      {"gemini 0.61 session start", "gemini",
       R"({"session_id":"2d8ab49e-ceae-4053-88f6-fd08c96ad48a","transcript_path":"/home/ada/.gemini/)"
       R"(tmp/work/chats/session-2026-12-12T23-07-2d8ab49e.jsonl","cwd":"/home/ada/work","hook_event)"
       R"(_name":"SessionStart","timestamp":"2026-12-12T23:07:32.343Z","source":"startup"})",
       VGXAgentParsedHook{
           "gemini:2d8ab49e-ceae-4053-88f6-fd08c96ad48a", std::nullopt,
           "2d8ab49e-ceae-4053-88f6-fd08c96ad48a",
           "/home/ada/.gemini/tmp/work/chats/session-2026-12-12T23-07-2d8ab49e.jsonl"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(parseText(row.payload, row.tool), row.parsed);
  }
}

}  // namespace
}  // namespace vigilix
