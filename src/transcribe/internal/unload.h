#pragma once
// Emptying the speech-model slot.

namespace kavel {

// Drops the loaded Whisper model, if any (a run in progress keeps its own reference until it
// ends), clears its time of last use and returns the freed memory to the system. Does nothing
// when no model is loaded or the slot's lock is poisoned. The next run loads a model again.
void unload_whisper_model();

// Whether a Whisper model is loaded now (false when the slot's lock is poisoned): the front end
// asks before it offers an unload, so that it never reports one that did not happen.
bool whisper_model_loaded();

}  // namespace kavel
