#include "cleanup/prose_util.h"

#include <algorithm>
#include <ranges>

#include "core/unicode.h"

namespace kavel {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool has_ascii_letter(std::string_view text) {
  return std::ranges::any_of(text, [](char c) { return c >= 'a' && c <= 'z'; });
}

// Whether the text holds one of the "|"-separated cues; cues without letters are looked for in
// the text itself, the others in its lower-cased form (made only when needed).
template <class LowerText>
bool contains_cue(std::string_view text, std::string_view cues, LowerText&& lower_text) {
  for (const auto part : std::views::split(cues, '|')) {
    const std::string_view cue(part.begin(), part.end());
    const std::string_view haystack = has_ascii_letter(cue) ? std::string_view(lower_text()) : text;
    if (haystack.find(cue) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::string_view trim_trailing_punctuation(std::string_view text) {
  text = trim(text);
  while (!text.empty()) {
    if (is_ascii_punctuation(text.back())) {
      text.remove_suffix(1);
      continue;
    }
    const std::string_view trimmed = trim_end(text);
    if (trimmed.size() == text.size()) break;
    text = trimmed;
  }
  return trim(text);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equals_ignoring_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

std::string apply_pattern_rules(std::string text, std::span<const PatternRule> rules) {
  std::string lower;
  bool lower_is_current = false;
  const auto lower_text = [&]() -> const std::string& {
    if (!lower_is_current) lower = to_lower(text);
    lower_is_current = true;
    return lower;
  };
  for (const PatternRule& rule : rules) {
    if (!rule.cue.empty() && !contains_cue(text, rule.cue, lower_text)) continue;
    std::string rewritten = regex_replace_all(cleanup_pattern(rule.pattern), text, rule.replacement);
    if (rewritten != text) lower_is_current = false;
    text = std::move(rewritten);
  }
  return text;
}

}  // namespace kavel
