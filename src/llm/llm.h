#pragma once
// The local language model: one Qwen2.5 Instruct model in GGUF form, run by llama.cpp on the CPU.
// It is loaded lazily into one process-wide slot and shared by every pass that rewrites text.
//
// How to use it:
//   - A finished dictation: run_smart_cleanup or run_profile_cleanup (they find, load and run the
//     model themselves and give the input back when it is not installed).
//   - A prompt of your own (the selection transform):
//       const auto path = resolve_llm_model_path(name);         // never fails; test existence yourself
//       if (auto backend = force_llama_backend(); !backend) ... // once per process
//       auto model = load_llm_model(path);                      // the cached model or a fresh load
//       generate_completion(**model, selection_transform_prompt(instruction, selection),
//                           selection_transform_params());
//   - The front end: bind llm_commands() and llm_settings_commands() in the dispatcher.
// Loading and generating take seconds: call them from worker threads, never the main thread. The
// reference a pass holds keeps the model alive while it generates, so an unload (the unload_llm
// command, or the idle watcher through LLM_MODEL) never disturbs a running pass. Log target
// "kavel_lib::llm".
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/command.h"
#include "core/locks.h"

struct llama_model;

namespace kavel {

inline constexpr std::string_view kDefaultLlmModelFileName = "qwen2.5-1.5b-instruct-q4_k_m.gguf";
inline constexpr std::string_view kLlmLogTarget = "kavel_lib::llm";

// A loaded model; freed when the last reference (the slot's or a pass's) goes.
struct LlmModel {
  explicit LlmModel(llama_model* handle) : model(handle) {}
  ~LlmModel();
  LlmModel(const LlmModel&) = delete;
  LlmModel& operator=(const LlmModel&) = delete;

  llama_model* model;
};
using LlmModelHandle = std::shared_ptr<LlmModel>;

// The loaded model, if any. Lock order: LLM_MODEL before LLM_LAST_USED.
extern PoisonableMutex<LlmModelHandle> LLM_MODEL;
// When the model was last asked for (cached or loaded). unload_llm_model clears it; the idle
// watcher keeps it, so the front end sees the idle time keep growing after an idle unload.
extern PoisonableMutex<std::optional<MonoClock::time_point>> LLM_LAST_USED;

// The first existing candidate of model_file_candidates (model_paths/model_paths.h) for `name`,
// else the models-folder path. A name that could not be joined safely to a folder (an edited
// settings.json) is looked up as the default model file. Never fails.
std::filesystem::path resolve_llm_model_path(std::string_view name);

// Initialises llama.cpp's backend on the first call; every call returns the one stored result.
const std::expected<void, std::string>& force_llama_backend();

// A new reference to the model in the slot, loading `path` first when the slot is empty. The
// slot's lock is held for the whole load, so concurrent first uses load the file once. Every call
// records the use in LLM_LAST_USED. Nothing is cached after a failure: the next use tries again.
std::expected<LlmModelHandle, std::string> load_llm_model(const std::filesystem::path& path);

// ---- one generation ----
// Each run makes a fresh context, batch and sampler and frees them at its end.

struct GenerationParams {
  std::uint32_t n_ctx = 1024;       // context length; the batch holds as many tokens
  int prompt_token_limit = 800;     // longer prompts are not run at all
  float temperature = 0.2f;
  int cap_prompt_share = 192;       // new-token cap: min(prompt tokens, this) + cap_extra
  int cap_extra = 64;
  int n_threads = 1;                // for generation and for batch processing
};

// The selection transform's set, with the product's thread count. Tests and benchmarks change
// n_threads on a copy: ggml's threads spin while they wait, so on a loaded machine more threads
// can be far slower.
GenerationParams selection_transform_params();

// A prompt is fixed text with the values put between it. Only fixed text has its control-token
// markers ("<|im_start|>") read as control tokens: a dictation or a selection that contains the
// same characters is tokenised as plain text, so it can never close the user turn and speak as
// the system.
struct PromptPiece {
  std::string text;
  bool fixed = false;
};
using Prompt = std::vector<PromptPiece>;

// The selection transform's ChatML prompt; the values are trimmed of surrounding white space.
Prompt selection_transform_prompt(std::string_view instruction, std::string_view selection);

enum class CompletionKind { TooLong, Text };

struct Completion {
  CompletionKind kind = CompletionKind::Text;
  std::string text;  // Text: the answer, trimmed of white space and wrapping quotes; may be empty
  int prompt_tokens = 0;
  int generated_tokens = 0;
};

// TooLong when the prompt has no tokens or more than the limit. An answer is complete only when
// the model ends it: reaching the new-token cap or a failed decode gives the error "Language model
// answer cut off: {}", so a caller never delivers the first part of a text as if it were all of
// it. Other errors: "Failed to create llama context: {}", "Batch add error: {}", "Context decode
// failed: {}".
std::expected<Completion, std::string> generate_completion(const LlmModel& model, const Prompt& prompt,
                                                           const GenerationParams& params);

// ---- the rewrite passes ----
// The two rewrite passes the worker may run on rule-cleaned text before delivering it: smart
// cleanup in a tone, and the instructions of the active cleanup profile. A returned text is what
// to deliver; it is the input unchanged when the model is not installed, cannot be loaded, the
// prompt is too long or the answer is empty. An error (a failed context or decode, or an answer
// the model did not finish) makes the worker deliver the rule-cleaned text instead.

// `tone` is the effective tone name, `model_file_name` the preference llm_model_name.
std::expected<std::string, std::string> run_smart_cleanup(std::string_view text, std::string_view tone,
                                                          std::string_view model_file_name);

// `instructions` are the profile's prompt_instructions, not empty after trimming.
std::expected<std::string, std::string> run_profile_cleanup(std::string_view text, std::string_view instructions,
                                                            std::string_view model_file_name);

// ---- commands ----

// get_llm_status and unload_llm (shape: core/command.h).
std::span<const CommandSpec> llm_commands();

// update_smart_cleanup (enabled, tone? -> null): stores the switch and, when given, the tone;
// turning it off unloads the language model before the save.
std::span<const CommandSpec> llm_settings_commands();

}  // namespace kavel
