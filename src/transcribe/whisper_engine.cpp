#include "transcribe/internal/whisper_engine.h"

#include <fmt/format.h>

#include <atomic>
#include <vector>

#include "core/log.h"
#include "core/unicode.h"
#include "profiles/profiles.h"
#include "platform/system.h"
#include "transcribe/internal/engine_settings.h"
#include "transcribe/internal/whisper_binding.h"
#include "transcribe/internal/whisper_params.h"
#include "model_paths/model_paths.h"

namespace kavel {

PoisonableMutex<WhisperModelHandle> WHISPER_CONTEXT;
PoisonableMutex<std::optional<MonoClock::time_point>> WHISPER_LAST_USED;

namespace {

constexpr std::string_view kTarget = "kavel_lib::transcribe";
constexpr std::string_view kMissingModel = "Whisper model file not found at: ";
constexpr std::string_view kContextFailed = "Failed to initialize whisper.cpp context: ";
constexpr std::string_view kFallbackFailed = "Failed to load fallback Whisper model: ";
constexpr std::string_view kInvalidPath = "Invalid UTF-8 model file path";

std::atomic<int> g_thread_override{0};
std::atomic<std::int64_t> g_inference_nanos{0};
std::atomic<std::size_t> g_states_alive{0};

// whisper_full frees the state itself when it fails to grow the state's key-value cache.
constexpr int kStateFreedByEngine = -7;

std::string one_decimal(double value) { return fmt::format("{:.1f}", value); }

bool file_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

void touch_last_used() {
  if (auto last_used = WHISPER_LAST_USED.lock()) **last_used = mono_now();
}

std::expected<WhisperModelHandle, std::string> create_with_gpu_choice(const std::string& path) {
  const auto settings = read_engine_settings();
  if (!settings || !settings->gpu_acceleration) return create_whisper_context(path, false);
  log_info(kTarget, "Attempting to load Whisper model with GPU acceleration (Vulkan)...");
  auto model = create_whisper_context(path, true);
  if (model) {
    log_info(kTarget, "Whisper model initialized with GPU acceleration");
    return model;
  }
  log_warn(kTarget, fmt::format("GPU acceleration initialization failed: {}; falling back to CPU mode", model.error()));
  return create_whisper_context(path, false);
}

// Loads the requested model, or the default one when the requested file is missing or refused.
// Runs under the WHISPER_CONTEXT lock.
std::expected<WhisperModelHandle, std::string> load_model(const std::filesystem::path& model_path) {
  std::filesystem::path chosen = model_path;
  if (!file_exists(chosen)) {
    const auto fallback = resolve_model_path(kDefaultModelFileName);
    if (file_exists(fallback)) {
      log_warn(kTarget, "Selected model file not found on disk; smoothly falling back to bundled default model",
               {{"requested", model_path.string()}, {"fallback", fallback.string()}});
      chosen = fallback;
    }
  }
  if (!file_exists(chosen)) return std::unexpected(fmt::format("{}{}", kMissingModel, chosen.string()));

  const double ram_before = process_working_set_mb();
  log_info(kTarget, "Lazy-loading Whisper model into RAM for active transcription",
           {{"path", chosen.string()}, {"ram_before_mb", one_decimal(ram_before)}});
  if (!is_valid_utf8(chosen.native())) return std::unexpected(std::string(kInvalidPath));

  auto model = create_with_gpu_choice(chosen.native());
  if (!model) {
    const auto fallback = resolve_model_path(kDefaultModelFileName);
    if (!file_exists(fallback) || fallback == chosen) {
      return std::unexpected(fmt::format("{}{}", kContextFailed, model.error()));
    }
    log_warn(kTarget, "Model file failed to load into whisper.cpp; falling back to bundled default",
             {{"failed_path", chosen.string()}, {"error", model.error()}});
    model = create_whisper_context(fallback.native(), false);
    if (!model) return std::unexpected(fmt::format("{}{}", kFallbackFailed, model.error()));
  }

  const double ram_after = process_working_set_mb();
  log_info(kTarget, "Whisper model successfully loaded into memory",
           {{"path", chosen.string()}, {"ram_after_mb", one_decimal(ram_after)},
            {"ram_delta_mb", one_decimal(ram_after - ram_before)}});
  return model;
}

// The loaded model (loading it first when the slot is empty), with a reference for this run.
std::expected<WhisperModelHandle, std::string> acquire_model(const std::filesystem::path& model_path) {
  auto slot = WHISPER_CONTEXT.lock();
  if (!slot) return std::unexpected(fmt::format("Failed to acquire WhisperContext lock: {}", slot.error().what()));
  if (**slot) {
    touch_last_used();
    return **slot;
  }
  auto model = load_model(model_path);
  if (!model) return model;
  **slot = *model;
  touch_last_used();
  return model;
}

int run_thread_count() {
  if (const int forced = g_thread_override.load(); forced > 0) return forced;
  return whisper_thread_count(platform::physical_core_count(), platform::logical_processor_count());
}

WhisperRunPlan plan_run(std::span<const float> samples, const std::filesystem::path& model_path,
                        std::optional<std::string_view> language, const std::optional<EngineSettings>& settings) {
  const bool english_only = is_english_only_model(model_path);
  WhisperRunPlan plan;
  plan.decoding = decoding_for_quality(settings ? settings->transcription_quality : "balanced");
  plan.n_threads = run_thread_count();
  plan.language = choose_language(english_only, language, settings && settings->translation_mode);
  if (plan.language.translate) log_info(kTarget, "Translation mode active: translating spoken speech into English");

  PromptInputs prompt;
  prompt.window_title = foreground_window_title();
  prompt.exe_name = foreground_exe_name();
  if (settings) prompt.dictionary_targets = settings->dictionary_targets;
  prompt.peak = sample_peak(samples);
  prompt.english_only = english_only;
  if (language) prompt.language = std::string(*language);
  plan.initial_prompt = build_initial_prompt(prompt);
  return plan;
}

}  // namespace

WhisperModel::~WhisperModel() {
  for (whisper_state* state : idle_states) {
    whisper_binding_free_state(state);
    g_states_alive.fetch_sub(1);
  }
  if (ctx != nullptr) whisper_binding_free(ctx);
}

void ReturnDecodingState::operator()(whisper_state* state) {
  const WhisperModelHandle owner = std::move(model);
  std::lock_guard lock(owner->idle_states_mutex);
  owner->idle_states.push_back(state);
}

DecodingState borrow_decoding_state(const WhisperModelHandle& model) {
  {
    std::lock_guard lock(model->idle_states_mutex);
    if (!model->idle_states.empty()) {
      whisper_state* state = model->idle_states.back();
      model->idle_states.pop_back();
      return DecodingState(state, ReturnDecodingState{model});
    }
  }
  whisper_state* state = whisper_binding_init_state(model->ctx);
  if (state == nullptr) return DecodingState(nullptr, ReturnDecodingState{model});
  g_states_alive.fetch_add(1);
  return DecodingState(state, ReturnDecodingState{model});
}

std::size_t whisper_decoding_states_alive() { return g_states_alive.load(); }

std::expected<WhisperModelHandle, std::string> create_whisper_context(const std::string& model_path_utf8, bool use_gpu) {
  whisper_context* context = whisper_binding_create(model_path_utf8, use_gpu);
  if (context == nullptr) return std::unexpected("Failed to create a new whisper context.");
  return std::make_shared<WhisperModel>(context);
}

std::expected<std::string, std::string> transcribe_with_whisper(std::span<const float> samples,
                                                                const std::filesystem::path& model_path,
                                                                std::optional<std::string_view> language) {
  if (samples.empty()) return std::string();
  auto model = acquire_model(model_path);
  if (!model) return std::unexpected(model.error());

  DecodingState state = borrow_decoding_state(*model);
  if (!state) return std::unexpected("Failed to allocate Whisper inference state: Failed to create a new whisper context.");

  const auto settings = read_engine_settings();
  const WhisperRunPlan plan = plan_run(samples, model_path, language, settings);
  log_info(kTarget, "Executing whisper.cpp inference",
           {{"samples", fmt::format("{}", samples.size())},
            {"duration_secs", fmt::format("{:.2f}", static_cast<float>(samples.size()) / 16000.0f)},
            {"n_threads", fmt::format("{}", plan.n_threads)},
            {"is_english_only", is_english_only_model(model_path) ? "true" : "false"},
            {"quality", settings ? settings->transcription_quality : "balanced"},
            {"language", language ? std::string(*language) : std::string()}});

  const auto started = MonoClock::now();
  const int rc = whisper_binding_full((*model)->ctx, state.get(), plan, samples);
  g_inference_nanos.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(MonoClock::now() - started).count());
  if (rc == kStateFreedByEngine) {
    (void)state.release();
    g_states_alive.fetch_sub(1);
  }
  if (rc != 0) return std::unexpected(fmt::format("Whisper full inference failed: {}", whisper_full_error_text(rc)));

  const auto texts = whisper_binding_segments(state.get());
  return join_speech_segments(texts);
}

WhisperFailure whisper_failure_kind(std::string_view error) {
  if (error.starts_with(kMissingModel)) return WhisperFailure::MissingModel;
  for (const auto prefix : {kContextFailed, kFallbackFailed, kInvalidPath}) {
    if (error.starts_with(prefix)) return WhisperFailure::UnloadableModel;
  }
  return WhisperFailure::Other;
}

double process_working_set_mb() {
  const auto bytes = platform::process_working_set_bytes();
  return bytes ? static_cast<double>(*bytes) / 1048576.0 : 0.0;
}

void set_whisper_thread_override(std::optional<int> threads) { g_thread_override.store(threads.value_or(0)); }

std::chrono::nanoseconds whisper_inference_time_total() { return std::chrono::nanoseconds(g_inference_nanos.load()); }

}  // namespace kavel
