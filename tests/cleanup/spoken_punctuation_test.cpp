#include <gtest/gtest.h>

#include "cleanup/stages.h"
#include "stage_case.h"

namespace {

using kavel::testing_support::StageCase;

class SpokenPunctuation : public testing::TestWithParam<StageCase> {};

TEST_P(SpokenPunctuation, ConvertsWordsToMarks) {
  EXPECT_EQ(kavel::convert_spoken_punctuation(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpokenPunctuation,
    testing::Values(
        StageCase{"Hello comma world period", "Hello, world."},
        StageCase{"Is it question mark yes exclamation point", "Is it? yes!"},
        StageCase{"first line new line second line", "first line\nsecond line"},
        StageCase{"one new paragraph two", "one\n\ntwo"},
        StageCase{"note colon a semicolon b full stop", "note: a; b."},
        StageCase{"he said open quote hi close quote", "he said \"hi\""},
        StageCase{"left single quote x right single quote", "'x'"},
        StageCase{"f open paren x close parenthesis", "f (x)"},
        StageCase{"open square bracket 1 close bracket open curly brace close brace", "[1] {}"},
        StageCase{"wait dot dot dot ok ellipsis", "wait ... ok ..."},
        // The spoken ending keeps its case; the space before "." waits for the spacing stage.
        StageCase{"kavel dot com and x dot COM", "kavel .com and x .COM"},
        StageCase{"site dot xyz", "site dot xyz"},
        StageCase{"a slash b backslash c", "a / b \\ c"},
        StageCase{"me at sign x hashtag y", "me @ x # y"},
        StageCase{"dollar sign 5 percent sign", "$ 5 %"},
        StageCase{"a ampersand b star sign c underscore d plus sign e equals sign f", "a & b * c _ d + e = f"},
        StageCase{"well hyphen known", "well-known"},
        StageCase{"yes em dash no", "yes - no"},
        StageCase{"yes dash no", "yes - no"},
        StageCase{"a Comma b", "a, b"},
        // Case-insensitive matching equates LONG S with "s" and KELVIN SIGN with "k".
        StageCase{"a \u017Flash b, \u212Aavel dot COM", "a / b, \u212Aavel .COM"},
        StageCase{"A SLASH B BAC\u212ASLASH C", "A / B \\ C"},
        // Whole words only.
        StageCase{"commander periodic colonel", "commander periodic colonel"}));

}  // namespace
