#pragma once
// Byte-wise text comparisons for ASCII syntax (header names, language codes, level names, file
// endings) and keyword lists. Folding only A-Z is the point: these texts are not prose, and the
// Unicode case mappings (core/unicode.h) would let other scripts' letters match.
#include <initializer_list>
#include <span>
#include <string_view>

namespace kavel {

// Equality that folds only the ASCII letters A-Z.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);

// True when `text` contains one of `needles` (byte-wise, case-sensitive).
bool contains_any(std::string_view text, std::span<const std::string_view> needles);
bool contains_any(std::string_view text, std::initializer_list<std::string_view> needles);

}  // namespace kavel
