#include <gtest/gtest.h>

#include "cleanup/internal/stages.h"
#include "stage_cases.h"

namespace {

using kavel::test::StageCase;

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
        StageCase{"x slash b backslash c", "x / b \\ c"},
        StageCase{"me at sign x hashtag y", "me @ x # y"},
        StageCase{"dollar sign 5 percent sign", "$ 5 %"},
        StageCase{"a ampersand b star sign c underscore d plus sign e equals sign f", "a & b * c _ d + e = f"},
        StageCase{"well hyphen known", "well-known"},
        StageCase{"yes em dash no", "yes - no"},
        StageCase{"yes dash no", "yes - no"},
        StageCase{"x Comma b", "x, b"},
        // Case-insensitive matching equates LONG S with "s" and KELVIN SIGN with "k".
        StageCase{"x \u017Flash b, \u212Aavel dot COM", "x / b, \u212Aavel .COM"},
        StageCase{"X SLASH B BAC\u212ASLASH C", "X / B \\ C"},
        // Whole words only.
        StageCase{"commander periodic colonel", "commander periodic colonel"},
        // Punctuation words used as nouns stay words; "equal to" is a comparison.
        StageCase{"The trial period ends on Friday.", "The trial period ends on Friday."},
        StageCase{"The café period ends today.", "The café period ends today."},
        StageCase{"I sent the report period", "I sent the report."},
        StageCase{"For a short period. During the 30-day trial period, pay.",
                  "For a short period. During the 30-day trial period, pay."},
        // The recogniser's own period after the spoken one makes no second period.
        StageCase{"Hello comma world period.", "Hello, world."},
        StageCase{"a new line of products", "a new line of products"},
        StageCase{"come to a full stop,", "come to a full stop,"},
        StageCase{"add a dash of salt and the slash", "add a dash of salt and the slash"},
        StageCase{"the colon of the text, my comma, an exclamation point", "the colon of the text, my comma, an exclamation point"},
        StageCase{"not equal to three", "not equal to three"},
        StageCase{"x equal sign y", "x = y"}));

}  // namespace
