#include "cleanup/internal/phone_numbers.h"

#include <fmt/format.h>

#include <optional>
#include <string_view>
#include <vector>

#include "cleanup/internal/numbers_util.h"
#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/words_util.h"
#include "core/unicode.h"

namespace kavel {
namespace {

std::optional<char> digit_of_word(std::string_view word) {
  static constexpr std::string_view kWords[] = {"zero", "one", "two",   "three", "four",
                                                "five", "six", "seven", "eight", "nine"};
  const std::string lowered = ascii_lower(word);
  if (lowered == "oh") return '0';
  for (std::size_t d = 0; d < std::size(kWords); ++d)
    if (lowered == kWords[d]) return static_cast<char>('0' + d);
  return std::nullopt;
}

std::string group_digit_words(const RegexCaptures& caps) {
  const std::string_view matched = caps.whole().text;
  std::string digits;
  for (std::string_view word : split_at_white_space(matched))
    if (auto digit = digit_of_word(word)) digits.push_back(*digit);
  if (digits.size() == 10) return fmt::format("({}) {}-{}", digits.substr(0, 3), digits.substr(3, 3), digits.substr(6));
  if (digits.size() == 7) return fmt::format("{}-{}", digits.substr(0, 3), digits.substr(3));
  return std::string(matched);
}

// Whether seven digit words follow each other anywhere, each separated from the next by white
// space only: what the digit-word pattern needs before it can match. Looks at the folded copy
// of the text, trimming each word of what is not a letter.
bool has_digit_word_run(std::string_view folded) {
  constexpr std::size_t kShortestRun = 7;
  std::size_t run = 0;
  for (std::string_view word : split_at_white_space(folded)) {
    const std::size_t first = word.find_first_of("abcdefghijklmnopqrstuvwxyz");
    const std::size_t last = word.find_last_of("abcdefghijklmnopqrstuvwxyz");
    const bool digit_word = first != std::string_view::npos && digit_of_word(word.substr(first, last - first + 1));
    run = digit_word ? run + 1 : 0;
    if (run >= kShortestRun) return true;
  }
  return false;
}

}  // namespace

std::string format_phone_numbers(std::string text) {
  CuedText cued(std::move(text));
  const auto rule = [&cued](const RuleCue& cue, std::string_view pattern, std::string_view replacement_template) {
    cued.apply(cue,
               [&](std::string_view t) { return regex_replace_all(fixed_pattern(pattern), t, replacement_template); });
  };
  // A spoken "plus one" before a toll-free prefix takes the prefix; the plain prefix rule then
  // stays out of the way.
  const Regex plus_toll_free = fixed_pattern(R"((?i)\bplus\s+(?:one|1)\s+(?:one\s+)?eight\s+hundred\b)");
  if (cue_present(cued.cues, {"eight hundred"}) && regex_is_match(plus_toll_free, cued.text)) {
    cued.apply({}, [&](std::string_view t) { return regex_replace_all_literal(plus_toll_free, t, "+1 (800)"); });
  } else {
    rule(
        {"eight hundred"},
        R"((?i)\b(?:one\s+)?eight\s+hundred\s+((?:zero|oh|one|two|three|four|five|six|seven|eight|nine|\d)(?:\s+(?:zero|oh|one|two|three|four|five|six|seven|eight|nine|\d)){6})\b)",
        "1-800 $1");
  }
  rule({"plus one|plus 0"},
       R"((?i)\bplus\s+(?:one|1)\s+(\(?\d{3}\)?|zero|oh|one|two|three|four|five|six|seven|eight|nine))", "+1 $1");
  if (!cue_tests_enabled() || has_digit_word_run(cued.cues.folded))
    cued.apply({}, [](std::string_view t) {
      return regex_replace_all_with(
          fixed_pattern(
              R"((?i)\b(?:zero|oh|one|two|three|four|five|six|seven|eight|nine)(?:\s+(?:zero|oh|one|two|three|four|five|six|seven|eight|nine)){6,9}\b)"),
          t, group_digit_words);
    });
  rule({"+0"}, R"(\+1\s*(?:\(800\)|800)\s*[- ]?\s*(\d{3})[- ]?(\d{4})\b)", "+1 (800) $1-$2");
  rule({"0-000"}, R"(\b1-800\s*[- ]?\s*(\d{3})[- ]?(\d{4})\b)", "1-800-$1-$2");
  rule({"+0"}, R"(\+1\s*\(?(\d{3})\)?[- ]?\s*(\d{3})[- ]?(\d{4})\b)", "+1 ($1) $2-$3");
  constexpr std::string_view kContactWords = "call|phone|tel|cell|mobile|contact|reach me at";
  rule({kContactWords, false, "000 0000"},
       R"((?i)\b((?:call|phone|tel|cell|mobile|contact|reach\s+me\s+at)[:\s]+)(\d{3})\s+(\d{4})\b)", "$1$2-$3");
  rule({kContactWords, false, "000 000 0000"},
       R"((?i)\b((?:call|phone|tel|cell|mobile|contact|reach\s+me\s+at)[:\s]+)(\d{3})\s+(\d{3})\s+(\d{4})\b)",
       "$1($2) $3-$4");
  return std::move(cued.text);
}

}  // namespace kavel
