#pragma once
// Tables of cases for the cleanup stages: each row is a text in and the text the stage must
// give. A table runs either as a parameterised suite (TEST_P over StageCase) or in one test
// through expect_rewrites.
#include <gtest/gtest.h>

#include <ostream>
#include <span>
#include <string>

namespace kavel::test {

struct StageCase {
  std::string input;
  std::string expected;
};

inline void PrintTo(const StageCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

template <typename Stage>
void expect_rewrites(Stage stage, std::span<const StageCase> cases) {
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(stage(std::string(c.input)), c.expected);
  }
}

}  // namespace kavel::test
