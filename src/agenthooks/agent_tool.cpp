#include "agenthooks/agent_tool.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <utility>

#include "platform/base/localized.h"
#include "platform/base/raw_values.h"

namespace vigilix {

namespace {

constexpr std::pair<VGXHookVerb, std::string_view> kVerbs[] = {
    {VGXHookVerb::start, "start"}, {VGXHookVerb::stop, "stop"}, {VGXHookVerb::end, "end"}};

// The numbers of the first "<digits>.<digits>[.<digits>...]" in the text.
std::optional<std::vector<long>> versionParts(std::string_view text) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!digit(text[at]) || (at > 0 && (digit(text[at - 1]) || text[at - 1] == '.'))) continue;
    std::vector<long> parts;
    std::size_t i = at;
    while (i < text.size() && digit(text[i])) {
      long part = 0;
      for (; i < text.size() && digit(text[i]); ++i) {
        part = std::min(part * 10 + (text[i] - '0'), 1'000'000'000L);
      }
      parts.push_back(part);
      if (i + 1 < text.size() && text[i] == '.' && digit(text[i + 1])) ++i;
    }
    if (parts.size() >= 2) return parts;
  }
  return std::nullopt;
}

// "2.1.77", "0.26.0-preview.1", "2025.09.04-fc40cd1": digits and points, then any suffix.
bool isVersionWord(std::string_view word) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  std::size_t at = 0;
  int numbers = 0;
  while (at < word.size() && digit(word[at])) {
    while (at < word.size() && digit(word[at])) ++at;
    ++numbers;
    if (at + 1 < word.size() && word[at] == '.' && digit(word[at + 1])) ++at;
  }
  if (numbers < 2) return false;
  if (at == word.size()) return true;
  if (word[at] != '-' && word[at] != '+') return false;
  return std::ranges::all_of(word.substr(at + 1), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '+';
  });
}

}  // namespace

std::optional<VGXAgentTool> agentToolFromRawValue(std::string_view raw) {
  if (const VGXAgentToolFacts* row = agentToolFacts(raw)) return row->tool;
  return std::nullopt;
}

std::string_view rawValue(VGXAgentTool tool) { return agentToolFacts(tool).rawValue; }

std::string displayName(VGXAgentTool tool) {
  return platform::localized(agentToolFacts(tool).displayName, "Agent tool name");
}

std::string stayAwakeNote(VGXAgentTool tool) {
  const VGXAgentToolFacts& row = agentToolFacts(tool);
  return platform::localized(row.stayAwakeNote, row.noteComment);
}

std::string_view rawValue(VGXHookVerb verb) { return platform::rawValueIn(kVerbs, verb); }

std::span<const VGXHookEvent> hookEvents(VGXAgentTool tool) { return agentToolFacts(tool).events; }

std::vector<VGXHookEvent> hookEventsFor(VGXAgentTool tool,
                                        const std::optional<std::string>& version) {
  std::vector<VGXHookEvent> events;
  for (const VGXHookEvent& event : hookEvents(tool)) {
    const bool reads =
        event.since.empty() || (version ? versionAtLeast(*version, event.since) : !event.optional);
    if (reads) events.push_back(event);
  }
  return events;
}

bool versionAtLeast(std::string_view version, std::string_view least) {
  const auto have = versionParts(version);
  const auto need = versionParts(least);
  if (!have || !need) return false;
  return !std::ranges::lexicographical_compare(*have, *need);
}

std::optional<std::string> versionNamedIn(std::string_view output) {
  constexpr std::string_view kBlanks = " \t\r\v\f";
  while (!output.empty()) {
    const std::size_t end = std::min(output.find('\n'), output.size());
    std::string_view line = output.substr(0, end);
    output.remove_prefix(std::min(end + 1, output.size()));
    std::vector<std::string_view> words;
    while (!line.empty()) {
      const std::size_t start = line.find_first_not_of(kBlanks);
      if (start == std::string_view::npos) break;
      line.remove_prefix(start);
      const std::size_t stop = std::min(line.find_first_of(kBlanks), line.size());
      words.push_back(line.substr(0, stop));
      line.remove_prefix(stop);
    }
    if (words.empty()) continue;
    for (std::string_view word : {words.front(), words.back()}) {
      if (word.starts_with('v')) word.remove_prefix(1);
      if (isVersionWord(word)) return std::string(word);
    }
  }
  return std::nullopt;
}

std::string_view executableName(VGXAgentTool tool) {
  return agentToolFacts(tool).executables.front();
}

std::filesystem::path hooksFileURL(VGXAgentTool tool, const std::filesystem::path& home) {
  const VGXAgentToolFacts& row = agentToolFacts(tool);
  return home / row.toolFolder / row.hooksFile;
}

std::filesystem::path toolFolderURL(VGXAgentTool tool, const std::filesystem::path& hooksFile) {
  // Up from the file by as many steps as its path under the tool folder has names.
  const std::filesystem::path under(agentToolFacts(tool).hooksFile);
  std::filesystem::path folder = hooksFile;
  for (auto steps = std::distance(under.begin(), under.end()); steps > 0; --steps) {
    folder = folder.parent_path();
  }
  return folder;
}

}  // namespace vigilix
