#include "cleanup/internal/pipeline_tail.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* input;
  const char* expected;
};

TEST(CloseMarkdownPairs, ClosesWhatTheTextLeftOpen) {
  const Case cases[] = {
      {"call foo(bar", "call foo(bar)"},
      {"see (note [one.", "see (note [one])."},
      {"(see note.  \n", "(see note).  \n"},
      {"- [ ] task", "- [ ] task"},
      {"- [x] done [X] too", "- [x] done [X] too"},
      {"run `make", "run `make`"},
      {"```", "```"},
      {"```cpp\ncode", "```cpp\ncode"},
      {"closing) only", "closing) only"},
      {"he said \"hi", "he said \"hi\""},
      {"a \"b\" c", "a \"b\" c"},
      {"{ a ( b } c", "{ a ( b } c)"},  // "}" removes its opener below the "(" entry
      {"f(\"x", "f(\"x\")"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(kavel::close_markdown_pairs(c.input), c.expected);
  }
}

TEST(JoinDevModeTokens, JoinsSemicolonsAndEmptyBraces) {
  EXPECT_EQ(kavel::join_dev_mode_tokens("x = 1 ; f() { } ;"), "x = 1; f() {};");
  EXPECT_EQ(kavel::join_dev_mode_tokens("plain"), "plain");
}

TEST(PunctuationDensity, ActsByItsValue) {
  struct DensityCase {
    const char* density;
    const char* input;
    const char* expected;
  };
  const DensityCase cases[] = {
      {"minimal", "Well, this is it.", "Well this is it"},
      {"minimal", "Wait...", "Wait..."},
      {"minimal", "a ,  b.\n", "a b\n"},
      {"minimal", "1,000 items", "1000 items"},
      {"conversational", "Yes, done.", "Yes, done"},
      {"conversational", "Done. ", "Done "},
      {"conversational", "Really?", "Really?"},
      {"standard", "Yes, done.", "Yes, done."},
      {"loud", "Yes, done.", "Yes, done."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.density) + ": " + c.input);
    EXPECT_EQ(kavel::apply_punctuation_density(c.input, c.density), c.expected);
  }
}

}  // namespace
