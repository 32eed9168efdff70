// Dictated list cues ("bullet point", "item two", "first ... second ...") become list lines.
#include <array>
#include <string_view>

#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"
#include "cleanup/internal/words_util.h"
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

std::string number_items(std::string_view text) {
  const std::string numbered = regex_replace_all(cleanup_pattern(RE_LIST_03), text, "\n$1. ");
  return regex_replace_all_with(cleanup_pattern(RE_LIST_04), numbered, number_word_item);
}

// A plain ordinal is an item only where it opens a sentence or a line: in prose it is an
// adjective ("a second chance"). Its "-ly" form is a list word wherever it stands.
std::string number_ordinals(std::string_view spoken) {
  std::string text(spoken);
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
  // The phrase tests look at the text as it came, before any rewrite.
  CuedText cued(std::move(text));
  SpokenText spoken(cued.text, cued.cues);
  const bool nested = holds_phrase(spoken, "sub bullet|sub item|nested bullet|nested item");
  const bool bullets = holds_phrase(spoken, "bullet point");
  const bool numbered = holds_phrase(spoken, "item 1|item 2|item one|item two");
  const bool ordinals = !holds_phrase(spoken, "at first");

  const auto replace = [&cued](CleanupPattern id, std::string_view replacement_template) {
    cued.apply({}, [&](std::string_view t) { return regex_replace_all(cleanup_pattern(id), t, replacement_template); });
  };
  if (nested) replace(RE_LIST_01, "\n  - ");
  if (bullets) replace(RE_LIST_02, "\n- ");
  if (numbered) cued.apply({}, number_items);
  const auto matches = [&cued](CleanupPattern id) { return regex_is_match(cleanup_pattern(id), cued.text); };
  if (ordinals && cue_present(cued.cues, {"first", false, "second"}) && matches(RE_LIST_05) && matches(RE_LIST_06)) {
    cued.apply({}, number_ordinals);
  }
  return tidy_line_starts(std::move(cued.text));
}

}  // namespace kavel
