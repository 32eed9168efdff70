#pragma once
// Deterministic rewrites of a selection chosen by phrases in a spoken instruction, for when the
// language model is not there or failed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavel {

// The result of the first row whose phrase occurs in the lower-cased, trimmed instruction and
// that produces a result from the trimmed selection; none when no row applies. Rows in order:
// bulleted list, numbered list, upper case, lower case, title case, camel case, snake case, kebab
// case, block quote, code block, single line, grammar clean-up.
std::optional<std::string> apply_transform_heuristic(std::string_view selection, std::string_view instruction);

// The pieces the list rows make of a selection: lines, then sentences at ". ", each without its
// leading bullet marks (or, for numbered items, its leading number).
std::vector<std::string> split_list_items(std::string_view subject);
std::vector<std::string> split_numbered_items(std::string_view subject);

}  // namespace kavel
