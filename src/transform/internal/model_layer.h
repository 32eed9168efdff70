#pragma once
// The language-model half of the selection transform, apart so tests can drive it with a chosen
// model file.
#include <expected>
#include <string>
#include <string_view>

namespace kavel {

// The model layer alone: the rewritten selection, the selection unchanged (prompt too long,
// empty answer), or an error text ("Qwen2.5 model not installed", the load and generation
// errors of the llm module) on which the caller falls back to the heuristics.
std::expected<std::string, std::string> transform_selection_with_llm(std::string_view selection,
                                                                     std::string_view instruction,
                                                                     std::string_view model_file_name);

}  // namespace kavel
