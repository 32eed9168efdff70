#pragma once
// Emptying the language-model slot.

namespace kavel {

// Drops the slot's reference to the loaded language model (a pass still generating keeps its
// own until it ends), clears its time of last use and returns the freed memory to the system.
// Does nothing, logs nothing and trims nothing when no model is loaded or the slot's lock is
// poisoned. The next pass loads the model again.
void unload_llm_model();

}  // namespace kavel
