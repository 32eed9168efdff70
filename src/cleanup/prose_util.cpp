#include "cleanup/prose_util.h"

#include <algorithm>

#include "core/unicode.h"

namespace kavel {
namespace {

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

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

}  // namespace kavel
