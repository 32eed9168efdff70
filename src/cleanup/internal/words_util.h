#pragma once
// Text helpers the spoken-word stages share.
#include <string>
#include <string_view>

namespace kavel {

// ASCII letters lower-cased, every other byte as it is (byte offsets stay the same).
std::string ascii_lower(std::string_view text);

// Applies a pattern built at run time from built-in words (compiled once per distinct text).
// Such patterns always compile; one that did not would leave the text unchanged.
std::string apply_runtime_rule(std::string text, std::string_view pattern_text, std::string_view replacement);

// Replaces every occurrence of `from` (not empty) by `to`, as plain text in one pass.
void replace_all_substrings(std::string& text, std::string_view from, std::string_view to);

}  // namespace kavel
