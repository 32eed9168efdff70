#pragma once
// The voice selection transform: the user selects text, holds the transform shortcut and says
// what to do with it; the worker passes the captured selection and the transcribed instruction
// here and puts the result in place of the selection.
//
// How to use it: one call, `transform_selection(selection, instruction)`, on the worker's thread
// (it may run the language model for seconds). The local language model rewrites the selection
// when its file is installed; otherwise, or when the model fails, a fixed list of spoken-phrase
// heuristics applies; when none matches, nothing can do what was asked and the caller is told
// why, so that the selection stays as it was (the user's document never receives a note about
// this program). No set-up call and no state of its own. Log target "kavel_lib::transform" (the
// model's own lines: "kavel_lib::llm").
#include <expected>
#include <string>
#include <string_view>

namespace kavel {

// Why an instruction could not be carried out: no built-in rule answers it, and the language
// model is not installed, or it is installed but failed.
enum class TransformGap { NoModel, ModelFailed };

// The replacement text, or why there is none. A selection of only white space comes back
// unchanged.
std::expected<std::string, TransformGap> transform_selection(std::string_view selection, std::string_view instruction);

}  // namespace kavel
