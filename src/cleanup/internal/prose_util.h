#pragma once
// Small text helpers shared by the command parser, the pipeline and the prose stages.
#include <string_view>

#include "core/strings.h"

namespace kavel {

// The 32 printable ASCII characters that are neither letters, digits nor the space.
constexpr bool is_ascii_punctuation(char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// The text trimmed, then stripped from its end of every ASCII punctuation character and
// white space, repeatedly ("Undo that. !" gives "Undo that").
std::string_view trim_trailing_punctuation(std::string_view text);

// Equality that folds only the ASCII letters (core/strings.h), at the end of a text.
bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix);

}  // namespace kavel
