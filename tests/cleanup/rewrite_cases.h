#pragma once
// Table checks for the cleanup stages: each case is an input and the text the stage must give.
#include <gtest/gtest.h>

#include <span>
#include <string>

namespace kavel::testing {

struct RewriteCase {
  const char* input;
  const char* expected;
};

template <typename Stage>
void expect_rewrites(Stage stage, std::span<const RewriteCase> cases) {
  for (const RewriteCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(stage(std::string(c.input)), c.expected);
  }
}

}  // namespace kavel::testing
