// Builds without the engines: whisper.cpp is absent, so no model file is ever accepted and
// every run ends in the engine's load-failure path.
#include "transcribe/internal/whisper_binding.h"

namespace kavel {

std::vector<std::string> whisper_binding_gpu_backends() { return {}; }
whisper_context* whisper_binding_create(const std::string&, bool) { return nullptr; }
void whisper_binding_free(whisper_context*) {}
whisper_state* whisper_binding_init_state(whisper_context*) { return nullptr; }
void whisper_binding_free_state(whisper_state*) {}
int whisper_binding_full(whisper_context*, whisper_state*, const WhisperRunPlan&, std::span<const float>) { return -1; }
std::vector<std::optional<std::string>> whisper_binding_segments(whisper_state*) { return {}; }

}  // namespace kavel
