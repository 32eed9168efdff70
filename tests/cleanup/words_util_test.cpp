#include "cleanup/words_util.h"

#include <gtest/gtest.h>

namespace {

TEST(CueFold, LowersAsciiAndMapsTheTwoCharactersThatMatchAsciiLetters) {
  EXPECT_EQ(kavel::fold_for_cues("Open PAREN"), "open paren");
  EXPECT_EQ(kavel::fold_for_cues("\u017Flash \u212Aey \u00C9t\u00E9 \U0001F525"), "slash key \u00C9t\u00E9 \U0001F525");
  EXPECT_EQ(kavel::fold_for_cues(""), "");
}

TEST(CueFold, AnyOfTheBarSeparatedWordsCounts) {
  EXPECT_TRUE(kavel::has_cue("a star sign", "asterisk|star"));
  EXPECT_TRUE(kavel::has_cue("an asterisk", "asterisk|star"));
  EXPECT_FALSE(kavel::has_cue("a sign", "asterisk|star"));
  EXPECT_TRUE(kavel::has_cue("anything", ""));
}

TEST(ReplaceAllSubstrings, OnePassWithoutRescanningInsertedText) {
  std::string text = "a  \n b \n\t\n";
  kavel::replace_all_substrings(text, " \n", "\n");
  EXPECT_EQ(text, "a \n b\n\t\n");
  std::string same = "nothing";
  kavel::replace_all_substrings(same, "x", "y");
  EXPECT_EQ(same, "nothing");
}

}  // namespace
