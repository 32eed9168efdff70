#pragma once
// Emptying the language-model slot.

namespace kavel {

// Drops the loaded language model, if any; it is loaded again when next needed. Never fails.
void unload_llm_model();

}  // namespace kavel
