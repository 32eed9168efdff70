#include "cleanup/internal/prose_util.h"

#include <algorithm>

#include "core/unicode.h"

namespace kavel {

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

bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equals_ignoring_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace kavel
