#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vigilix::testing {

// One case of an enumeration beside the text it is stored, sent or shown as.
template <typename Case>
struct TextRow {
  Case value;
  std::string_view text;
};

// Every case from the first through `last`, for enumerations without a list of their cases.
template <typename Case>
std::vector<Case> casesThrough(Case last) {
  std::vector<Case> cases;
  for (int i = 0; i <= static_cast<int>(last); ++i) cases.push_back(static_cast<Case>(i));
  return cases;
}

// The table's rows name every case of `allCases` once, each with its own text, and `toText`
// gives each row's text.
template <typename Case, std::size_t N, typename Cases, typename ToText>
void expectTextTable(const TextRow<Case> (&rows)[N], const Cases& allCases, ToText toText) {
  std::set<std::string_view> texts;
  std::vector<Case> covered;
  for (const TextRow<Case>& row : rows) {
    SCOPED_TRACE(std::string(row.text));
    EXPECT_EQ(std::string(toText(row.value)), row.text);
    EXPECT_TRUE(texts.insert(row.text).second) << "text used twice";
    EXPECT_EQ(std::count(covered.begin(), covered.end(), row.value), 0) << "case listed twice";
    covered.push_back(row.value);
  }
  std::size_t index = 0;
  for (const Case value : allCases) {
    EXPECT_NE(std::find(covered.begin(), covered.end(), value), covered.end())
        << "case " << index << " of the enumeration has no row";
    ++index;
  }
}

// As above, and `fromText` reads each text back to its case, exactly: the empty text and every
// text with a letter's case changed read as none.
template <typename Case, std::size_t N, typename Cases, typename ToText, typename FromText>
void expectTextTableRoundTrip(const TextRow<Case> (&rows)[N], const Cases& allCases, ToText toText,
                              FromText fromText) {
  expectTextTable(rows, allCases, toText);
  EXPECT_EQ(fromText(""), std::nullopt);
  for (const TextRow<Case>& row : rows) {
    SCOPED_TRACE(std::string(row.text));
    EXPECT_EQ(fromText(row.text), std::optional<Case>(row.value));
    std::string firstFlipped(row.text);
    std::string allUpper(row.text);
    if (!firstFlipped.empty()) {
      const auto c = static_cast<unsigned char>(firstFlipped[0]);
      firstFlipped[0] = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
    }
    std::ranges::transform(allUpper, allUpper.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (const std::string& variant : {firstFlipped, allUpper}) {
      if (variant != row.text) {
        EXPECT_EQ(fromText(variant), std::nullopt) << variant;
      }
    }
  }
}

}  // namespace vigilix::testing
