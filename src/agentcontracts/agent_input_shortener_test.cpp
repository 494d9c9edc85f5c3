#include "agentcontracts/agent_input_shortener.h"

#include <gtest/gtest.h>

#include <string>

namespace vigilix {
namespace {

std::string shortened(const std::string& input, std::size_t kept = 65'536) {
  VGXAgentInputShortener shortener(kept);
  // In two pieces, as a pipe may hand them over.
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(input.data());
  shortener.add(std::span(bytes, input.size() / 2));
  shortener.add(std::span(bytes + input.size() / 2, input.size() - input.size() / 2));
  return {shortener.kept().begin(), shortener.kept().end()};
}

TEST(AgentInputShortenerTest, LongStringsLoseTheirTailAndTheRestStaysWhole) {
  const std::string x1024(1024, 'x');
  const std::string x1023(1023, 'x');
  const std::string x1018(1018, 'x');
  const std::string tail(3000, 'z');
  struct Row {
    const char* name;
    std::string input;
    std::string kept;
    std::size_t limit = 65'536;
  };
  const Row rows[] = {
      {"a short input is kept as it came", R"({"session_id":"s1","n":[1,2.5,true]})",
       R"({"session_id":"s1","n":[1,2.5,true]})"},
      {"a long prompt keeps its start and the fields after it",
       R"({"prompt":")" + x1024 + tail + R"(","session_id":"s1"})",
       R"({"prompt":")" + x1024 + R"(","session_id":"s1"})"},
      {"an escaped quote in the dropped text does not end the string",
       R"({"prompt":")" + x1024 + R"(z\"},\"session_id\":\"s2","session_id":"s1"})",
       R"({"prompt":")" + x1024 + R"(","session_id":"s1"})"},
      {"a character is never split", R"({"p":")" + x1023 + "\xC3\xA9" + tail + R"("})",
       R"({"p":")" + x1023 + "\xC3\xA9" + R"("})"},
      {"an escape is never split", R"({"p":")" + x1023 + R"(\u00e9)" + tail + R"("})",
       R"({"p":")" + x1023 + R"(\u00e9")" + "}"},
      {"an escaped surrogate pair stays whole",
       R"({"p":")" + x1018 + R"(\ud83d\ude00\n)" + tail + R"("})",
       R"({"p":")" + x1018 + R"(\ud83d\ude00")" + "}"},
      {"the kept bytes stop at their limit", R"({"session_id":"s1"})", R"({"sessi)", 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(shortened(row.input, row.limit), row.kept);
  }
}

}  // namespace
}  // namespace vigilix
