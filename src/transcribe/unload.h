#pragma once
// Emptying the speech-model slot.

namespace kavel {

// Drops the loaded Whisper model, if any; it is loaded again when next needed. Never fails.
void unload_whisper_model();

}  // namespace kavel
