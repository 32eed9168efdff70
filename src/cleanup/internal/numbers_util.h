#pragma once
// Small text helpers shared by the number, date, address, directive, Markdown and jargon stages.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/internal/patterns.h"
#include "core/strings.h"

namespace kavel {

// The value of a run of ASCII digits (an optional leading "+" allowed when `allow_plus`).
// Anything else (other scripts' digits included), an empty text or a value beyond `max` gives
// nullopt.
std::optional<std::uint64_t> parse_ascii_decimal(std::string_view text, std::uint64_t max = UINT64_MAX,
                                                 bool allow_plus = false);

std::string ascii_upper(std::string_view text);

// The pieces between runs of Unicode white space; empty pieces are dropped.
std::vector<std::string_view> split_at_white_space(std::string_view text);

// A pattern built from a fixed table row; a row that does not compile gives nullopt.
std::optional<Regex> table_pattern(std::string_view pattern_text);

// A pattern built at run time from a fixed text of the program. Such a text always compiles;
// a failure is a programming error, thrown as std::logic_error("valid regex: ...").
Regex fixed_pattern(std::string_view pattern_text);

// Replace-all of one named pattern with a template.
std::string replace_named(CleanupPattern id, std::string_view text, std::string_view replacement_template);

}  // namespace kavel
