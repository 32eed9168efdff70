#pragma once
// The voice selection transform: the user selects text, holds the transform shortcut and says
// what to do with it; the worker passes the captured selection and the transcribed instruction
// here and puts the result in place of the selection.
//
// How to use it: one call, `transform_selection(selection, instruction)`, on the worker's thread
// (it may run the language model for seconds). The local language model rewrites the selection
// when its file is installed; otherwise, or when the model fails, a fixed list of spoken-phrase
// heuristics applies; when none matches, the selection comes back with a notice recommending the
// model. No set-up call and no state of its own. Log target "kavel_lib::transform" (the model's
// own lines: "kavel_lib::llm").
#include <string>
#include <string_view>

namespace kavel {

// The replacement text; never fails. A selection of only white space comes back unchanged.
std::string transform_selection(std::string_view selection, std::string_view instruction);

}  // namespace kavel
