#include "transcribe/unload.h"

#include "core/log.h"

namespace kavel {

// Placeholder until local transcription is built: no model is ever loaded yet.
void unload_whisper_model() { log_debug("kavel_lib::transcribe", "Whisper model unload requested"); }

}  // namespace kavel
