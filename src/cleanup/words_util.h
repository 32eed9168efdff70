#pragma once
// Helpers the spoken-word stages share: named rules applied in order.
#include <initializer_list>
#include <string>
#include <string_view>

#include "cleanup/patterns.h"

namespace kavel {

// A named pattern and its replacement template.
struct WordRule {
  CleanupPattern pattern;
  std::string_view replacement;
};

// Every rule in order, each applied (replace-all) to the result of the one before.
std::string apply_word_rules(std::string text, std::initializer_list<WordRule> rules);

// Applies a pattern built at run time from built-in words (compiled once per distinct text).
// Such patterns always compile; one that did not would leave the text unchanged.
std::string apply_runtime_rule(std::string text, std::string_view pattern_text, std::string_view replacement);

// Replaces every occurrence of `from` (not empty) by `to`, as plain text in one pass.
void replace_all_substrings(std::string& text, std::string_view from, std::string_view to);

}  // namespace kavel
