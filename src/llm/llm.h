#pragma once
// The local language model: one Qwen2.5 Instruct model in GGUF form, run by llama.cpp on the CPU.
// It is loaded lazily into one process-wide slot and shared by every pass that rewrites text.
//
// How to call it (what the rewrite passes and the selection transform do):
//   const auto path = resolve_llm_model_path(name);        // never fails; test existence yourself
//   if (auto backend = force_llama_backend(); !backend) ... // once per process
//   auto model = load_llm_model(path);                     // the cached model or a fresh load
//   generate_completion(**model, prompt, params);          // llm/generation.h
// The reference a pass holds keeps the model alive while it generates, so an unload
// (llm/internal/unload.h, or the idle watcher) never disturbs a running pass. Log target "kavel_lib::llm".
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/clock.h"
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

// The first existing candidate of settings/storage.h's model_file_candidates for `name`, else
// the models-folder path. A name that could not be joined safely to a folder (an edited
// settings.json) is looked up as the default model file. Never fails.
std::filesystem::path resolve_llm_model_path(std::string_view name);

// Initialises llama.cpp's backend on the first call; every call returns the one stored result.
const std::expected<void, std::string>& force_llama_backend();

// A new reference to the model in the slot, loading `path` first when the slot is empty. The
// slot's lock is held for the whole load, so concurrent first uses load the file once. Every call
// records the use in LLM_LAST_USED. Nothing is cached after a failure: the next use tries again.
std::expected<LlmModelHandle, std::string> load_llm_model(const std::filesystem::path& path);

// ---- status for the front end ----

struct LlmStatus {
  bool is_loaded = false;
  std::string model_filename;
  bool model_found = false;
  std::optional<std::uint64_t> idle_seconds;  // null when no use is recorded
};

// `model_name` absent means the default file (the preference is not consulted). A name that
// cannot be a file name is reported as not found and is never joined to a folder.
LlmStatus get_llm_status(std::optional<std::string_view> model_name);

// {"is_loaded", "model_filename", "model_found", "idle_seconds"} in that order.
nlohmann::ordered_json llm_status_json(const LlmStatus& status);

}  // namespace kavel
