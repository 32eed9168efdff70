#pragma once
// The voice selection transform: the user selects text, holds the transform shortcut and says
// what to do with it; the worker passes the captured selection and the transcribed instruction
// here and puts the result in place of the selection. The local language model rewrites it when
// its file is installed; otherwise, or when the model fails, a fixed list of spoken-phrase
// heuristics (transform/heuristics.h) applies; when none matches, the selection comes back with a
// notice recommending the model. Log target "kavel_lib::transform".
#include <expected>
#include <string>
#include <string_view>

namespace kavel {

// The replacement text; never fails. A selection of only white space comes back unchanged.
std::string transform_selection(std::string_view selection, std::string_view instruction);

// The model layer alone: the rewritten selection, the selection unchanged (prompt too long,
// empty answer), or an error text ("Qwen2.5 model not installed", the load and generation
// errors of the llm module) on which the caller falls back to the heuristics.
std::expected<std::string, std::string> transform_selection_with_llm(std::string_view selection,
                                                                     std::string_view instruction,
                                                                     std::string_view model_file_name);

}  // namespace kavel
