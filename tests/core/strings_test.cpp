#include "core/strings.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(EqualsIgnoringAsciiCase, FoldsOnlyTheAsciiLetters) {
  struct Case {
    std::string_view a, b;
    bool equal;
  };
  const Case cases[] = {
      {"Content-Length", "content-length", true},
      {"CHUNKED", "chunked", true},
      {"", "", true},
      {"ctrl", "ctr", false},
      {"ctr", "ctrl", false},
      {"[", "{", false},              // a byte 32 apart that is not a letter
      {"\xc3\x84", "\xc3\xa4", false},  // Ä and ä: not ASCII, not folded
      {"@", "`", false},
  };
  for (const auto& c : cases) EXPECT_EQ(kavel::equals_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

}  // namespace
