#include <gtest/gtest.h>

#include "cleanup/internal/stages.h"
#include "stage_cases.h"

namespace {

using kavel::test::StageCase;

class Enclosures : public testing::TestWithParam<StageCase> {};

TEST_P(Enclosures, WrapsTheSpokenWords) {
  EXPECT_EQ(kavel::apply_enclosure_phrases(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Enclosures,
    testing::Values(
        StageCase{"he said in quotes hello world end quote and left", "he said \"hello world\" and left"},
        StageCase{"call it in quotes fast mode, then stop", "call it \"fast mode\", then stop"},
        StageCase{"in quotes fast mode , then", "\"fast mode\", then"},
        StageCase{"the so called quote genius unquote", "the so called \"genius\""},
        StageCase{"in single quotes a b end single quote", "'a b'"},
        StageCase{"set in single quotes x", "set 'x'"},
        StageCase{"in parentheses optional", "(optional)"},
        StageCase{"open paren a b close paren", "(a b)"},
        StageCase{"an array in square brackets one two end brackets", "an array [one two]"},
        StageCase{"in curly braces name", "{name}"},
        StageCase{"run in backticks npm install", "run `npm install`"},
        StageCase{"backtick ls end backtick", "`ls`"},
        StageCase{"put it in quotes", "put it in quotes"},
        StageCase{"In Quotes Hello End Quote", "\"Hello\""},
        StageCase{"quote a\nb end quote", "quote a\nb end quote"},
        StageCase{"in quotes a\nb", "\"a\"\nb"}));

// Spoken punctuation owns "open/opening/left quote": the bare opener "quote" must not take it.
INSTANTIATE_TEST_SUITE_P(
    SpokenPunctuationQuotes, Enclosures,
    testing::Values(
        StageCase{"he said open quote hi close quote", "he said open quote hi close quote"},
        StageCase{"Opening  Quote hi unquote", "Opening  Quote hi unquote"},
        StageCase{"left single quote x close single quote", "left single quote x close single quote"},
        StageCase{"a open quote b close quote then quote c unquote", "a open quote b close quote then \"c\""}));

TEST(EnclosuresThenSpokenPunctuation, OpenQuoteGivesQuotedWords) {
  const std::pair<const char*, const char*> cases[] = {
      {"he said open quote hi close quote", "he said \"hi\""},
      {"she said open single quote ok close single quote", "she said 'ok'"},
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(kavel::convert_spoken_punctuation(kavel::apply_enclosure_phrases(input)), expected) << input;
  }
}

}  // namespace
