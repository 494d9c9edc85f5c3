#include "platform/base/on_first_read.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vigilix::platform {
namespace {

// A value is made at its first read, once for all the copies that share it, and never when
// nobody reads it; a value given, or given later, stands as it is.
TEST(OnFirstReadTest, MadeOnceAtTheFirstReadOfAnyCopy) {
  struct Row {
    const char* name;
    int reads;  // through copies, each made before any read
    bool replaced;
    int expectedMakes;
    std::string expected;
  };
  const Row rows[] = {
      {"never read", 0, false, 0, ""},
      {"read through one copy", 1, false, 1, "made"},
      {"read through three copies", 3, false, 1, "made"},
      {"replaced before the read", 2, true, 0, "given"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    int makes = 0;
    auto value = OnFirstRead<std::string>::made([&] {
      ++makes;
      return std::string("made");
    });
    if (row.replaced) value = std::string("given");
    std::vector<OnFirstRead<std::string>> copies(static_cast<std::size_t>(row.reads), value);
    std::string seen;
    for (const auto& copy : copies) seen = *copy;
    EXPECT_EQ(makes, row.expectedMakes);
    EXPECT_EQ(seen, row.expected);
  }
}

}  // namespace
}  // namespace vigilix::platform
