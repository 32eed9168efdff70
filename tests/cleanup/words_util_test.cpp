#include "cleanup/internal/words_util.h"

#include <gtest/gtest.h>

namespace {

TEST(ReplaceAllSubstrings, OnePassWithoutRescanningInsertedText) {
  std::string text = "a  \n b \n\t\n";
  kavel::replace_all_substrings(text, " \n", "\n");
  EXPECT_EQ(text, "a \n b\n\t\n");
  std::string same = "nothing";
  kavel::replace_all_substrings(same, "x", "y");
  EXPECT_EQ(same, "nothing");
}

}  // namespace
