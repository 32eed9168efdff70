#pragma once
// The calls into whisper.cpp, kept to this one seam so the rest of the engine builds (and is
// tested) without the library; builds without the engines refuse every model.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "transcribe/internal/whisper_params.h"

struct whisper_context;
struct whisper_state;

namespace kavel {

// The graphics-card back ends the engines were built with ("Vulkan", "CUDA"); empty when they
// run on the processor only.
std::vector<std::string> whisper_binding_gpu_backends();

// A context without a state, or null when whisper.cpp refuses the file.
whisper_context* whisper_binding_create(const std::string& model_path_utf8, bool use_gpu);
void whisper_binding_free(whisper_context* context);

// A decoding state for one run, or null.
whisper_state* whisper_binding_init_state(whisper_context* context);
void whisper_binding_free_state(whisper_state* state);

// whisper_full on the state with the plan's parameters; whisper.cpp's return code.
int whisper_binding_full(whisper_context* context, whisper_state* state, const WhisperRunPlan& plan,
                         std::span<const float> samples);

// The text of every segment of the last run, none where whisper.cpp gives no text.
std::vector<std::optional<std::string>> whisper_binding_segments(whisper_state* state);

}  // namespace kavel
