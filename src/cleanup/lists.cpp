// Dictated list cues ("bullet point", "item two", "first ... second ...") become list lines.
#include <array>
#include <string_view>

#include "cleanup/rule_cues.h"
#include "cleanup/stages.h"
#include "cleanup/words_util.h"
#include "core/regex.h"
#include "core/unicode.h"

namespace kavel {
namespace {

using enum CleanupPattern;

constexpr std::array<std::string_view, 10> kNumberWords = {"one", "two",   "three", "four", "five",
                                                           "six", "seven", "eight", "nine", "ten"};
constexpr std::array<std::string_view, 10> kOrdinals = {"first", "second",  "third",  "fourth", "fifth",
                                                        "sixth", "seventh", "eighth", "ninth",  "tenth"};

std::string numbered_item(std::size_t number) { return "\n" + std::to_string(number) + ". "; }

std::string number_word_item(const RegexCaptures& caps) {
  const std::string word = to_lower(caps.str(1));
  for (std::size_t i = 0; i < kNumberWords.size(); ++i) {
    if (word == kNumberWords[i]) return numbered_item(i + 1);
  }
  return std::string(caps.str(0));  // the pattern admits only the ten words
}

std::string number_items(std::string text) {
  text = regex_replace_all(cleanup_pattern(RE_LIST_03), text, "\n$1. ");
  return regex_replace_all_with(cleanup_pattern(RE_LIST_04), text, number_word_item);
}

// A plain ordinal is an item only where it opens a sentence or a line: in prose it is an
// adjective ("a second chance"). Its "-ly" form is a list word wherever it stands.
std::string number_ordinals(std::string text) {
  for (std::size_t i = 0; i < kOrdinals.size(); ++i) {
    const std::string ordinal(kOrdinals[i]);
    const std::string item = numbered_item(i + 1);
    text = apply_runtime_rule(std::move(text), R"re((?i)\s*\b)re" + ordinal + R"re(ly[,:]?\s+)re", item);
    text = apply_runtime_rule(std::move(text), R"re((?i)(^|[\.!\?]|(?=\n))\s*\b)re" + ordinal + R"re([,:]?\s+)re",
                              "$1" + item);
  }
  return text;
}

// Items start with a line break: drop the blanks left before them and the break at the start.
std::string tidy_line_starts(std::string text) {
  replace_all_substrings(text, " \n", "\n");
  replace_all_substrings(text, "\t\n", "\n");
  text.erase(0, text.find_first_not_of('\n'));
  return text;
}

}  // namespace

std::string format_spoken_lists(std::string text) {
  const std::string lower = to_lower(text);
  if (lower.contains("sub bullet") || lower.contains("sub item") || lower.contains("nested bullet") ||
      lower.contains("nested item")) {
    text = regex_replace_all(cleanup_pattern(RE_LIST_01), text, "\n  - ");
  }
  if (lower.contains("bullet point")) text = regex_replace_all(cleanup_pattern(RE_LIST_02), text, "\n- ");
  if (lower.contains("item 1") || lower.contains("item 2") || lower.contains("item one") ||
      lower.contains("item two")) {
    text = number_items(std::move(text));
  }
  if (cue_present(fold_cue_text(text), {"first"}) && regex_is_match(cleanup_pattern(RE_LIST_05), text) &&
      regex_is_match(cleanup_pattern(RE_LIST_06), text) && !lower.contains("at first")) {
    text = number_ordinals(std::move(text));
  }
  return tidy_line_starts(std::move(text));
}

}  // namespace kavel
