#include <gtest/gtest.h>

#include <string>

#include "cleanup/internal/stages.h"

namespace {

struct Case {
  const char* input;
  const char* expected;
};

TEST(NormalizeSpacing, TidiesSpacesAroundPunctuationAndSymbols) {
  const Case cases[] = {
      {"hello , world !", "hello, world!"},
      {"a,,b", "a, b"},
      {"a ,, b", "a, b"},
      {"say \" hi \" now", "say \"hi\" now"},
      {"( x )", "(x)"},
      {"[ 1, 2 ]", "[1, 2]"},
      {"{ a }", "{a}"},
      {"mail me @ home", "mail me@home"},
      {"hi, @ team", "hi, @team"},
      {"tag # tag", "tag #tag"},
      {"$ 5 and 50 %", "$5 and 50%"},
      {"notes .txt", "notes.txt"},
      {"a .38 revolver, 2 .5", "a .38 revolver, 2 .5"},  // a period before a digit opens a number
      {"x != 3 !", "x != 3!"},
      {"wait—what – now", "wait-what - now"},
      {"1,000 red,green", "1,000 red, green"},
      {"naïve,éclair", "naïve, éclair"},
      {"one\n\n\n\ntwo", "one\n\ntwo"},
      {"a   b\tc", "a b\tc"},
      {"a \t b", "a b"},
      {",;hello", "hello"},
      {", hello", "hello"},
      {", ; hello", "hello"},
      {"", ""},
      {" \n\t ", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(kavel::normalize_spacing(c.input), c.expected);
  }
}

TEST(NormalizeSpacing, LeavesMarkdownHeadingMarkersApart) {
  const Case cases[] = {
      {"## Release notes", "## Release notes"},
      {"# Title", "# Title"},
      {"intro\n### Details here", "intro\n### Details here"},
      {"intro\n\n## Notes\n- item # one", "intro\n\n## Notes\n- item #one"},
      {"see ## two", "see ##two"},  // not at a line start: joined as before
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(kavel::normalize_spacing(c.input), c.expected);
  }
}

}  // namespace
