// Inputs built to make patterns backtrack: every stage must finish on them with the result its
// rules give (a pattern that ran into the engine's bounds would leave its text unchanged).
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "cleanup/internal/stages.h"

namespace {

std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

std::string all_stages(std::string text) {
  for (auto stage : {kavel::evaluate_inline_math, kavel::format_numbers_and_units, kavel::format_dates_and_times,
                     kavel::format_paths_and_networks, kavel::apply_tone_and_directives, kavel::format_markdown,
                     kavel::apply_tech_jargon, kavel::apply_conversational_acronyms, kavel::format_urls_and_emails})
    text = stage(std::move(text));
  return text;
}

TEST(HostileInputs, DottedRunsFinish) {
  const std::string dotted = repeat("a.", 1024);
  EXPECT_EQ(all_stages(dotted), dotted);
  // An address that never gets its ending: every start position fails.
  const std::string no_ending = repeat("a.", 1000) + "a at b dot x";
  EXPECT_EQ(all_stages(no_ending), no_ending);
  const std::string no_start = repeat("a.", 1000) + "a x dot com";
  EXPECT_EQ(all_stages(no_start), repeat("a.", 1000) + "a x.com");
  EXPECT_EQ(all_stages(repeat("a.", 1000) + "a at b dot com"), repeat("a.", 1000) + "a@b.com");
  // A spoken address of 600 octet-like words with no dots between them.
  const std::string words = repeat("one two three ", 150) + "dot four";
  EXPECT_EQ(kavel::format_paths_and_networks(words), words);
}

TEST(HostileInputs, GluedDotWordsFinish) {
  EXPECT_EQ(all_stages(repeat("dot", 30) + " at example dot com"), repeat("dot", 30) + "@example.com");
  EXPECT_EQ(all_stages(repeat("xdot ", 30) + "at b dot com"), repeat("xdot", 30) + "@b.com");
  const std::string no_domain = repeat("dot ", 30) + "at dot";
  EXPECT_EQ(kavel::format_urls_and_emails(no_domain), no_domain);
}

// A closing phrase that no opening phrase can reach (a line of its own lies between): each
// opening phrase scans to the end of its line in vain.
TEST(HostileInputs, LongRunsForLazyPhrasesFinish) {
  const std::string cases[] = {
      repeat("bold ", 400) + "\n.\nnow end bold",
      repeat("make ", 400) + "\n.\nnot bold",
      repeat("italic ", 300) + "\n.\nnow end italic",
      repeat("code ", 400) + "\n.\nnow end code",
      repeat("highlight ", 200) + "\n.\nnow end highlight",
      "collapsible details " + repeat("a ", 1000) + "\n.\nnewline x end details",
      repeat("footnote ", 250),
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_EQ(kavel::format_markdown(text), text.starts_with("footnote") ? "[^1]: " + text.substr(9) : text);
    EXPECT_EQ(kavel::apply_tone_and_directives(text), text);
  }
  EXPECT_EQ(kavel::format_markdown(repeat("bold ", 400) + "\nend bold"), "**" + repeat("bold ", 398) + "bold**");
}

TEST(HostileInputs, LongNumberRunsFinish) {
  // 350 digit words: runs of ten become numbers, the five left over stay words.
  const std::string words =
      repeat("one two three four five six seven eight nine zero ", 35) + "one two three four five";
  const std::string expected = repeat("(123) 456-7890 ", 35) + "one two three four five";
  EXPECT_EQ(kavel::format_numbers_and_units(words), expected);
  const std::string digits = repeat("1 plus ", 300) + "1";
  EXPECT_EQ(kavel::evaluate_inline_math(digits), repeat("2 plus ", 149) + "2 plus 1");
  const std::string dates = repeat("march 1 ", 250);
  EXPECT_EQ(kavel::format_dates_and_times(dates), repeat("March 1st ", 250));
}

}  // namespace
