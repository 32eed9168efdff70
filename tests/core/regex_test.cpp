#include "core/regex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using kavel::Regex;

Regex compile(std::string_view pattern) {
  auto re = kavel::regex_compile(pattern);
  EXPECT_TRUE(re.has_value()) << pattern << ": " << (re ? "" : re.error());
  return re ? *re : *kavel::regex_compile("(?!)");
}

std::optional<std::string> first_match(std::string_view pattern, std::string_view text) {
  const auto m = kavel::regex_find(compile(pattern), text);
  if (!m) return std::nullopt;
  return std::string(m->text);
}

// What the dialect means by each construct, on inputs where PCRE2's native reading differs or
// where the Unicode definitions matter.
struct DialectCase {
  const char* what;
  const char* pattern;
  const char* text;
  std::optional<std::string> match;
};

const DialectCase kDialectCases[] = {
    {"precomposed letter is a word character", "\\w+", "caf\u00e9!", "caf\u00e9"},
    {"combining mark is a word character", "\\w+", "cafe\u0301!", "cafe\u0301"},
    {"connector punctuation is a word character", "\\w+", "a\u203fb c", "a\u203fb"},
    {"join control is a word character", "\\w+", "a\u200db c", "a\u200db"},
    {"other numbers are not word characters", "\\w+", "x\u00b2", "x"},
    {"no boundary before a combining mark", "\\bcafe\\b", "cafe\u0301", std::nullopt},
    {"boundary after an accented letter", "\\b\u00e9t\u00e9\\b", "l'\u00e9t\u00e9.", "\u00e9t\u00e9"},
    {"boundary at both text ends", "\\bi\\b", "i", "i"},
    {"no boundary inside a word", "\\bi\\b", "hi", std::nullopt},
    {"not-a-boundary inside a word", "\\Bo\\B", "o fox", "o"},
    {"digits of any script", "\\d+", "item \u0663", "\u0663"},
    {"vulgar fraction is no digit", "\\d", "\u00bd", std::nullopt},
    {"non-digit", "\\D+", "12ab3", "ab"},
    {"no-break and em space are white space", "a\\s+b", "a\u00a0\u2003b", "a\u00a0\u2003b"},
    {"next line is white space", "\\s", "x\u0085", "\u0085"},
    {"Mongolian vowel separator is not white space", "\\s", "\u180e", std::nullopt},
    {"zero width space is not white space", "\\s", "\u200b", std::nullopt},
    {"non-space", "\\S+", " ab ", "ab"},
    {"non-word", "\\W+", "ab, cd", ", "},
    {"word escape inside a class", "[\\w-]+", " a-b_c\u0301 ", "a-b_c\u0301"},
    {"space escape inside a class", "[:\\s]+", "a: b", ": "},
    {"non-word inside a class", "[\\W\\d]+", "ab-1 c", "-1 "},
    {"non-word inside a negated class", "[^\\W\\d]+", "12ab\u00e9cd3", "ab\u00e9cd"},
    {"literal punctuation inside a class", "[\\-\\.\\_/]+", "a-._/b", "-._/"},
    {"a class opening with a colon is no POSIX class", "[:.]+", "a:.b", ":."},
    {"case folding reaches the Kelvin sign", "(?i)[a-z]+", "\u212a", "\u212a"},
    {"case folding reaches the long s", "(?i)s", "\u017f", "\u017f"},
    {"case folding of final sigma", "(?i)\u03c3", "\u03a3\u03c2", "\u03a3"},
    {"case-sensitive without the flag", "\\bi\\b", "I i", "i"},
    {"caret only at the text start", "(?i)^\\s*like,", "a\nlike, b", std::nullopt},
    {"dollar only at the very end", "end$", "the end\n", std::nullopt},
    {"dollar at the end", "end$", "the end", "end"},
    {"dot stops at a line feed", ".+", "ab\ncd", "ab"},
    {"dot takes a carriage return", "b.", "ab\r\n", "b\r"},
    {"leftmost-first alternation", "a|ab", "ab", "a"},
    {"lazy repetition", "<.+?>", "<a><b>", "<a>"},
    {"counted repetition", "\\d{1,2}", "2024", "20"},
    {"escaped punctuation", "\\$\\(\\{\\*\\+\\?\\}\\)\\!\\_", "x$({*+?})!_", "$({*+?})!_"},
};

TEST(RegexDialect, UnicodeClassesAnchorsAndFlags) {
  for (const auto& c : kDialectCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(first_match(c.pattern, c.text), c.match) << c.pattern;
  }
}

// Replace-all with templates, including the empty-match rule and non-rescanning of insertions.
struct ReplaceCase {
  const char* what;
  const char* pattern;
  const char* text;
  const char* replacement_template;
  const char* expected;
};

const ReplaceCase kReplaceCases[] = {
    {"braces end a group number", "(\\d)x(\\d)", "3x4", "${1}x${2}", "3x4"},
    {"an unbraced reference runs on into letters", "(\\d)x(\\d)", "3x4", "$1x$2", "4"},
    {"dollar escape before a group", "(\\d)", "5", "$$$1", "$5"},
    {"lone dollar", "x", "axb", "$", "a$b"},
    {"dollar before a space", "(\\d)", "5", "$ $1", "$ 5"},
    {"time template", "(\\d+)(\\s*)pm", "7 pm", "${1}${2}:00 PM", "7 :00 PM"},
    {"whole match", "b+", "abbc", "[$0]", "a[bb]c"},
    {"group that did not take part", "(a)|(b)", "ab", "<$1|$2>", "<a|><|b>"},
    {"group that does not exist", "(a)", "a", "[$2][${7}]", "[][]"},
    {"number too large for a group", "(a)", "a", "[$99999999999999999999999]", "[]"},
    {"a signed number is a name", "(a)", "a", "[${+1}][${01}]", "[][a]"},
    {"named group", "(?<word>\\w+)", "hi you", "<${word}>", "<hi> <you>"},
    {"unbraced name", "(?<word>\\w+)", "hi", "$word!", "hi!"},
    {"unknown name", "(?<word>\\w+)", "hi", "[$other]", "[]"},
    {"unclosed brace stays literal", "(a)", "a", "${1", "${1"},
    {"backslash is literal", "(a)", "a", "\\1\\$1", "\\1\\a"},
    {"dollar before punctuation stays", "(a)", "a", "$.$", "$.$"},
    {"inserted text is not searched again", "a", "aa", "aa", "aaaa"},
    {"no empty match where the last match ended", "x*", "axb", "-", "-a-b-"},
    {"empty pattern advances by whole characters", "", "\u00e9\u20ac", "|", "|\u00e9|\u20ac|"},
    {"word boundaries as empty matches", "\\b", "ab cd", "|", "|ab| |cd|"},
    {"no match leaves the text", "z", "abc", "-", "abc"},
    {"leading whitespace pattern", "(?i)\\s*\\bcomma\\b", "one comma two COMMA", ",", "one, two,"},
};

TEST(RegexReplace, TemplatesAndMatchIteration) {
  for (const auto& c : kReplaceCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(kavel::regex_replace_all(compile(c.pattern), c.text, c.replacement_template), c.expected);
  }
}

TEST(RegexReplace, FirstReplacesOnlyTheLeftmostMatch) {
  const Regex re = compile("(\\d+)");
  EXPECT_EQ(kavel::regex_replace_first(re, "1 and 22", "<$1>"), "<1> and 22");
  EXPECT_EQ(kavel::regex_replace_first(compile("x*"), "axb", "-"), "-axb");
}

TEST(RegexReplace, LiteralReplacementNeverExpandsGroups) {
  const Regex re = compile("(?i)\\bprice\\b");
  EXPECT_EQ(kavel::regex_replace_all_literal(re, "price and Price", "$1 costs $$5 ${0}"),
            "$1 costs $$5 ${0} and $1 costs $$5 ${0}");
  EXPECT_EQ(kavel::regex_replace_first_literal(re, "price and Price", "$0"), "$0 and Price");
}

TEST(RegexReplace, ComputedReplacementSeesGroupsAndMayRunOtherPatterns) {
  const Regex pair = compile("(\\w+)=(\\w+)?");
  const Regex vowel = compile("[aeiou]");
  const std::string out = kavel::regex_replace_all_with(pair, "ka=vel x= ", [&](const kavel::RegexCaptures& caps) {
    const std::string value(caps.get(2).value_or("none"));
    return std::string(caps.str(1)) + ":" + kavel::regex_replace_all(vowel, value, "_");
  });
  EXPECT_EQ(out, "ka:v_l x:n_n_ ");
}

TEST(RegexSplit, PiecesBetweenMatches) {
  struct Case {
    const char* pattern;
    const char* text;
    std::vector<std::string_view> pieces;
  };
  const Case cases[] = {
      {"(?i)\\s*\\b(?:next\\s+column|column)\\b\\s*", "Name column Age next column", {"Name", "Age", ""}},
      {",", "a,b,", {"a", "b", ""}},
      {",", "abc", {"abc"}},
      {",", "", {""}},
      {"x*", "axb", {"", "a", "b", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
    EXPECT_EQ(kavel::regex_split(compile(c.pattern), c.text), c.pieces);
  }
}

TEST(RegexSearch, FindAllAndCapturesGoLeftToRightWithoutOverlap) {
  const Regex re = compile("(\\d)(\\d)?");
  const auto matches = kavel::regex_find_all(re, "123 4");
  ASSERT_EQ(matches.size(), 3u);
  EXPECT_EQ(matches[0].text, "12");
  EXPECT_EQ(matches[1].start, 2u);
  EXPECT_EQ(matches[2].text, "4");

  const auto all = kavel::regex_captures_all(re, "123 4");
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].str(1), "3");
  EXPECT_FALSE(all[1].get(2).has_value());
  EXPECT_FALSE(all[1].get(9).has_value());

  const auto first = kavel::regex_captures(compile("(?<day>\\d+)\\s+(?<month>\\w+)"), "on 3 May");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->named("month"), "May");
  EXPECT_EQ(first->whole().start, 3u);
  EXPECT_FALSE(first->named("year").has_value());
  EXPECT_EQ(kavel::regex_expand_template("$month $day, $$", *first), "May 3, $");
}

TEST(RegexEscape, EscapedPhraseMatchesExactlyItself) {
  const std::string phrase = "a.b*c (d) [e] {f} ^g$ |h ~i #j &k -l ?m \\n +o";
  const Regex re = compile("(?i)\\b" + kavel::regex_escape(phrase));
  EXPECT_EQ(kavel::regex_replace_all(re, "x " + phrase + " y", "Z"), "x Z y");
  EXPECT_FALSE(kavel::regex_is_match(re, "aXb*c (d) [e] {f} ^g$ |h ~i #j &k -l ?m \\n +o"));
  EXPECT_EQ(kavel::regex_escape("caf\u00e9 o'clock"), "caf\u00e9 o'clock");
}

TEST(RegexCompile, ErrorsNameTheProblem) {
  struct Case {
    const char* pattern;
    const char* message_part;
  };
  const Case cases[] = {
      {"(ab", "missing closing parenthesis"},
      {"[ab", "missing terminating ]"},
      {"[a[b]]", "nested character class"},
      {"a{2,1}", "out of order"},
      {"caf\xff", "UTF-8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    const auto re = kavel::regex_compile(c.pattern);
    ASSERT_FALSE(re.has_value());
    EXPECT_NE(re.error().find(c.message_part), std::string::npos) << re.error();
  }
}

TEST(RegexCompile, KeepsPatternNameAndGroupCount) {
  const auto re = kavel::regex_compile("(a)(?:b)(c)", "RE_TEST_01");
  ASSERT_TRUE(re.has_value());
  EXPECT_EQ(kavel::regex_name(*re), "RE_TEST_01");
  EXPECT_EQ(kavel::regex_pattern(*re), "(a)(?:b)(c)");
  EXPECT_EQ(kavel::regex_group_count(*re), 2u);
  EXPECT_EQ(kavel::regex_name(compile("x+")), "x+");
}

// Inputs that must neither hang nor crash; each must finish with a sane result.
TEST(RegexBounds, LongRepetitionsFitTheJitStack) {
  std::string dotted;
  while (dotted.size() < 2048) dotted += "a.";
  dotted += "com";
  const Regex re = compile("(?i)\\b([a-z]+(?:\\s*\\.\\s*[a-z]+)*)\\.(com|org)\\b");
  EXPECT_EQ(kavel::regex_replace_all(re, dotted, "<$2>"), "<com>");

  std::string spaces(20000, ' ');
  EXPECT_EQ(kavel::regex_replace_all(compile("[ \\t]{2,}"), "a" + spaces + "b", " "), "a b");
}

TEST(RegexBounds, RunawayPatternLeavesTheTextUnchanged) {
  const Regex runaway = compile("(?:a|a)+b|c");
  const std::string text = std::string(40, 'a') + " c";
  EXPECT_EQ(kavel::regex_replace_all(runaway, text, "X"), text);
  EXPECT_FALSE(kavel::regex_find(runaway, text).has_value());
  EXPECT_TRUE(kavel::regex_find_all(runaway, text).empty());
  EXPECT_EQ(kavel::regex_split(runaway, text), std::vector<std::string_view>{text});
}

TEST(RegexBounds, InvalidUtf8TextIsLeftUnchanged) {
  const Regex re = compile("b");
  const std::string text = "ab\xff\xfe b";
  EXPECT_EQ(kavel::regex_replace_all(re, text, "X"), text);
  EXPECT_FALSE(kavel::regex_captures(re, text).has_value());
}

TEST(RegexThreads, OneCompiledPatternServesManyThreadsAtOnce) {
  const Regex re = compile("(?i)\\b(\\w+)\\s+dot\\s+(com|org)\\b");
  std::string text;
  for (int i = 0; i < 200; ++i) text += "site" + std::to_string(i) + " dot com, ";
  const std::string expected = kavel::regex_replace_all(re, text, "$1.$2");
  std::vector<std::thread> threads;
  std::vector<std::string> results(8);
  for (std::size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) results[t] = kavel::regex_replace_all(re, text, "$1.$2");
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, expected);
  EXPECT_NE(expected.find("site199.com, "), std::string::npos);
}

}  // namespace
