#pragma once
// Small text helpers shared by the command parser, the pipeline and the prose stages.
#include <span>
#include <string>
#include <string_view>

#include "cleanup/patterns.h"

namespace kavel {

// The 32 printable ASCII characters that are neither letters, digits nor the space.
constexpr bool is_ascii_punctuation(char c) {
  return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// The text trimmed, then stripped from its end of every ASCII punctuation character and
// white space, repeatedly ("Undo that. !" gives "Undo that").
std::string_view trim_trailing_punctuation(std::string_view text);

// Equality that folds only the ASCII letters.
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix);

// One fixed rule: every match of the named pattern becomes the expanded template. `cue`, when
// not empty, lists texts separated by "|", one of which every match contains once lower-cased
// (Unicode lower-casing, so the Kelvin sign counts as "k"); a text without any of them is passed
// over without running the pattern. A cue never holds "s", which the pattern's case folding
// also finds as the long s.
struct PatternRule {
  CleanupPattern pattern;
  std::string_view replacement;
  std::string_view cue = {};
};

// Applies the rules in order, each to the result of the one before.
std::string apply_pattern_rules(std::string text, std::span<const PatternRule> rules);

}  // namespace kavel
