#pragma once
// Helpers the spoken-word stages share: named rules applied in order, each skipped cheaply when
// the text lacks the word its pattern needs.
#include <initializer_list>
#include <string>
#include <string_view>

#include "cleanup/patterns.h"

namespace kavel {

// The text as the cue tests see it: ASCII letters lower-cased, and the two other characters
// that case-insensitive matching equates with an ASCII letter (KELVIN SIGN with "k", LONG S with
// "s") replaced by that letter. Every other byte is copied. A case-insensitive match of an ASCII
// word therefore always leaves that word, in lower case, in the folded text.
std::string fold_for_cues(std::string_view text);

// ASCII letters lower-cased, every other byte as it is (byte offsets stay the same).
std::string ascii_lower(std::string_view text);

// Whether the folded text contains one of the "|"-separated ASCII lower-case words of `cues`
// (an empty `cues` always holds).
bool has_cue(std::string_view folded, std::string_view cues);

// A named pattern, its replacement template, and the words one of which every match contains
// (the rule is skipped when the text has none of them).
struct WordRule {
  CleanupPattern pattern;
  std::string_view replacement;
  std::string_view cues;
};

// Every rule in order, each applied (replace-all) to the result of the one before.
std::string apply_word_rules(std::string text, std::initializer_list<WordRule> rules);

// Applies a pattern built at run time from built-in words (compiled once per distinct text).
// Such patterns always compile; one that did not would leave the text unchanged.
std::string apply_runtime_rule(std::string text, std::string_view pattern_text, std::string_view replacement);

// Replaces every occurrence of `from` (not empty) by `to`, as plain text in one pass.
void replace_all_substrings(std::string& text, std::string_view from, std::string_view to);

}  // namespace kavel
