#include "cleanup/phone_numbers.h"

#include <fmt/format.h>

#include <optional>
#include <string_view>
#include <vector>

#include "cleanup/numbers_util.h"
#include "core/unicode.h"

namespace kavel {
namespace {

std::optional<char> digit_of_word(std::string_view word) {
  static constexpr std::string_view kWords[] = {"zero", "one", "two", "three", "four",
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
  if (digits.size() == 10)
    return fmt::format("({}) {}-{}", digits.substr(0, 3), digits.substr(3, 3), digits.substr(6));
  if (digits.size() == 7) return fmt::format("{}-{}", digits.substr(0, 3), digits.substr(3));
  return std::string(matched);
}

}  // namespace

std::string format_phone_numbers(std::string text) {
  const Regex plus_toll_free = fixed_pattern(R"((?i)\bplus\s+(?:one|1)\s+(?:one\s+)?eight\s+hundred\b)");
  if (regex_is_match(plus_toll_free, text)) {
    text = regex_replace_all_literal(plus_toll_free, text, "+1 (800)");
  } else {
    text = regex_replace_all(
        fixed_pattern(
            R"((?i)\b(?:one\s+)?eight\s+hundred\s+((?:zero|oh|one|two|three|four|five|six|seven|eight|nine|\d)(?:\s+(?:zero|oh|one|two|three|four|five|six|seven|eight|nine|\d)){6})\b)"),
        text, "1-800 $1");
  }
  text = regex_replace_all(
      fixed_pattern(R"((?i)\bplus\s+(?:one|1)\s+(\(?\d{3}\)?|zero|oh|one|two|three|four|five|six|seven|eight|nine))"),
      text, "+1 $1");
  text = regex_replace_all_with(
      fixed_pattern(
          R"((?i)\b(?:zero|oh|one|two|three|four|five|six|seven|eight|nine)(?:\s+(?:zero|oh|one|two|three|four|five|six|seven|eight|nine)){6,9}\b)"),
      text, group_digit_words);
  text = regex_replace_all(fixed_pattern(R"(\+1\s*(?:\(800\)|800)\s*[- ]?\s*(\d{3})[- ]?(\d{4})\b)"), text,
                           "+1 (800) $1-$2");
  text = regex_replace_all(fixed_pattern(R"(\b1-800\s*[- ]?\s*(\d{3})[- ]?(\d{4})\b)"), text, "1-800-$1-$2");
  text = regex_replace_all(fixed_pattern(R"(\+1\s*\(?(\d{3})\)?[- ]?\s*(\d{3})[- ]?(\d{4})\b)"), text,
                           "+1 ($1) $2-$3");
  text = regex_replace_all(
      fixed_pattern(R"((?i)\b((?:call|phone|tel|cell|mobile|contact|reach\s+me\s+at)[:\s]+)(\d{3})\s+(\d{4})\b)"), text,
      "$1$2-$3");
  text = regex_replace_all(
      fixed_pattern(
          R"((?i)\b((?:call|phone|tel|cell|mobile|contact|reach\s+me\s+at)[:\s]+)(\d{3})\s+(\d{3})\s+(\d{4})\b)"),
      text, "$1($2) $3-$4");
  return text;
}

}  // namespace kavel
