#pragma once
// The closing steps of the cleanup pipeline, after spacing is normalised.
#include <string>
#include <string_view>

namespace kavel {

// Closes the brackets, braces, double quotes and inline-code marks that the text opened and
// never closed, last opened first, before a final ". , ! ? ;" ("(see note." gives
// "(see note)."). Task boxes "[ ]" "[x]" and code fences "```" are never balanced.
std::string close_markdown_pairs(std::string text);

// Code dictation: " ;" becomes ";" and "{ }" becomes "{}".
std::string join_dev_mode_tokens(std::string text);

// "minimal": no commas, no final period, single spaces; "conversational": no final period;
// anything else ("standard"): unchanged. An ellipsis is never cut.
std::string apply_punctuation_density(std::string text, std::string_view punctuation_density);

}  // namespace kavel
