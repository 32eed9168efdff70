#include "transcribe/internal/whisper_binding.h"

#include <ggml-backend.h>
#include <string_view>
#include <whisper.h>

#include "transcribe/internal/whisper_full_params.h"

namespace kavel {

namespace {

constexpr std::size_t kDtwWorkingMemory = 128u * 1024 * 1024;

}  // namespace

whisper_full_params whisper_full_params_for(const WhisperRunPlan& plan) {
  const auto strategy =
      plan.decoding.strategy == DecodingStrategy::Greedy ? WHISPER_SAMPLING_GREEDY : WHISPER_SAMPLING_BEAM_SEARCH;
  whisper_full_params p = whisper_full_default_params(strategy);
  p.strategy = strategy;
  if (strategy == WHISPER_SAMPLING_BEAM_SEARCH) {
    p.beam_search.beam_size = plan.decoding.beam_size;
    p.beam_search.patience = plan.decoding.patience;
  } else {
    p.greedy.best_of = plan.decoding.best_of;
  }
  p.n_threads = plan.n_threads;
  p.print_special = false;
  p.print_progress = false;
  p.print_realtime = false;
  p.print_timestamps = false;
  p.suppress_blank = true;
  p.suppress_nst = true;
  p.no_speech_thold = 0.85f;
  // The library's default language is "en" and detect_language only detects: an unset
  // language must be null for the engine to detect it and go on transcribing.
  p.translate = plan.language.translate;
  p.language = plan.language.language ? plan.language.language->c_str() : nullptr;
  p.detect_language = false;
  p.initial_prompt = plan.initial_prompt.empty() ? nullptr : plan.initial_prompt.c_str();
  return p;
}

// ggml registers the back ends it was compiled with (none is loaded at run time here). A back end
// counts when it offers a graphics device, or, finding none on this machine, is not the processor's.
std::vector<std::string> whisper_binding_gpu_backends() {
  std::vector<std::string> names;
  for (std::size_t r = 0; r < ggml_backend_reg_count(); ++r) {
    ggml_backend_reg_t reg = ggml_backend_reg_get(r);
    const std::size_t devices = ggml_backend_reg_dev_count(reg);
    bool graphics = devices == 0 && std::string_view(ggml_backend_reg_name(reg)) != "CPU";
    for (std::size_t d = 0; d < devices; ++d) {
      const auto type = ggml_backend_dev_type(ggml_backend_reg_dev_get(reg, d));
      graphics = graphics || type == GGML_BACKEND_DEVICE_TYPE_GPU || type == GGML_BACKEND_DEVICE_TYPE_IGPU;
    }
    if (graphics) names.emplace_back(ggml_backend_reg_name(reg));
  }
  return names;
}

whisper_context* whisper_binding_create(const std::string& model_path_utf8, bool use_gpu) {
  whisper_context_params params = whisper_context_default_params();
  params.use_gpu = use_gpu;
  params.flash_attn = false;
  params.gpu_device = 0;
  params.dtw_token_timestamps = false;
  params.dtw_mem_size = kDtwWorkingMemory;
  return whisper_init_from_file_with_params_no_state(model_path_utf8.c_str(), params);
}

void whisper_binding_free(whisper_context* context) { whisper_free(context); }

whisper_state* whisper_binding_init_state(whisper_context* context) { return whisper_init_state(context); }

void whisper_binding_free_state(whisper_state* state) { whisper_free_state(state); }

int whisper_binding_full(whisper_context* context, whisper_state* state, const WhisperRunPlan& plan,
                         std::span<const float> samples) {
  const whisper_full_params params = whisper_full_params_for(plan);
  return whisper_full_with_state(context, state, params, samples.data(), static_cast<int>(samples.size()));
}

std::vector<std::optional<std::string>> whisper_binding_segments(whisper_state* state) {
  std::vector<std::optional<std::string>> texts;
  const int count = whisper_full_n_segments_from_state(state);
  for (int i = 0; i < count; ++i) {
    const char* text = whisper_full_get_segment_text_from_state(state, i);
    texts.push_back(text ? std::optional<std::string>(text) : std::nullopt);
  }
  return texts;
}

}  // namespace kavel
