#pragma once
// The speech engines: local Whisper (whisper.cpp) with its model cache and idle unloading, the
// cloud and ONNX routes, and the engine commands. The job queue and the worker that calls the
// engines are the dictation module's.
//
//   auto text = transcribe_job_samples(samples, model_path, model_name, language, engine);
//   spawn_named("kavel-whisper-idle-watcher", model_idle_watcher_loop);
//   unload_whisper_model();                    // a suspend, a model change
//   install_engine_log_routing();              // once at start-up: whisper.cpp's log to ours
//
// Every call may come from any thread. Log target "kavel_lib::transcribe".
#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"

namespace kavel {

// ---- A job's road to a transcript ----
// By the model name and the engine preference: to a cloud engine (falling back to local Whisper
// when the key is missing or the request fails), to local Whisper, or through the ONNX route,
// which runs local Whisper too.

enum class TranscriptionRoute { Cloud, Onnx, Local };

// Exact, case-sensitive tests in this order: a "cloud:" model name, the engine "cloud", a
// ".onnx" model name, the engine "onnx"; anything else is local.
TranscriptionRoute route_transcription_job(std::string_view model_name, std::string_view engine);

// The file name of the job's model path when it has one that is UTF-8, else the default
// model's name.
std::string job_model_name(const std::filesystem::path& model_path);

// Runs the route for one job; an error only when local Whisper, the last resort, fails.
std::expected<std::string, std::string> transcribe_job_samples(std::span<const float> samples,
                                                                const std::filesystem::path& model_path,
                                                                std::string_view model_name,
                                                                std::optional<std::string_view> language,
                                                                std::string_view engine);

// The preferences the engines read, a fresh copy taken under the settings lock; none when the
// settings state is not registered or its lock is poisoned.
struct EngineSettings {
  std::string language = "auto";
  std::string inference_engine = "whisper_cpp";
  bool gpu_acceleration = false;
  std::string transcription_quality = "balanced";
  bool translation_mode = false;
  std::vector<std::string> dictionary_targets;  // the `to` text of each custom dictionary entry
  bool whisper_mode = true;
  float whisper_sensitivity = 1.5f;
};
std::optional<EngineSettings> read_engine_settings();

// ---- Local Whisper ----
// One model is loaded lazily into a process-wide slot and shared by every run; each run decodes
// on a state lent to it alone, so runs from several threads proceed together.

// Recognises 16 kHz mono samples: the trimmed transcript or an English error text. An empty
// buffer gives the empty text without touching the model. Once a model is loaded it serves
// whatever path is passed, until unloaded; a missing or unreadable model file falls back to the
// default model.
std::expected<std::string, std::string> transcribe_with_whisper(std::span<const float> samples,
                                                                const std::filesystem::path& model_path,
                                                                std::optional<std::string_view> language);

// The local engine on a whole recording: the soft-speech gain, and for a recording longer than
// 24 s a cut into pieces at voice pauses, so no recognition sees more than 24 s of audio. The
// transcript of the whole recording, or the first recognition error.
std::expected<std::string, std::string> run_local_transcription(std::span<const float> samples,
                                                                const std::filesystem::path& model_path,
                                                                std::optional<std::string_view> language);

// Whether a failed run had no model to work with, told apart by the error texts above: the file
// is missing (also after the fallback to the default model), or no model file could be loaded.
enum class WhisperFailure { MissingModel, UnloadableModel, Other };
WhisperFailure whisper_failure_kind(std::string_view error);

// Drops the loaded Whisper model, if any (a run in progress keeps its own reference until it
// ends), clears its time of last use and returns the freed memory to the system. Does nothing
// when no model is loaded or the slot's lock is poisoned. The next run loads a model again.
void unload_whisper_model();

// Body of "kavel-whisper-idle-watcher": every 5 seconds unloads the speech model and the
// language model, each when it has been idle at least the idle timeout. Never returns.
[[noreturn]] void model_idle_watcher_loop();

// The working set of this process in MiB; 0.0 when it cannot be read.
double process_working_set_mb();

// Sends the engines' own log output (whisper.cpp, llama.cpp and the shared ggml) through the
// application's logging facade, under the targets kavel_lib::whisper, kavel_lib::llama and
// kavel_lib::ggml, instead of straight to standard error.
void install_engine_log_routing();

// ---- Measuring (developer tools and benchmarks) ----

// Fixes the decoding thread count for developer tools that compare thread counts; none restores
// the count derived from the processor cores.
void set_whisper_thread_override(std::optional<int> threads);

// Total time this process has spent inside whisper_full, for measuring the cost around it.
std::chrono::nanoseconds whisper_inference_time_total();

// ---- Commands ----

// get_process_memory, unload_model, trim_working_set, update_idle_timeout, set_active_model and
// update_gpu_acceleration (core/command.h; transcribe/internal/commands.h describes each).
std::span<const CommandSpec> transcribe_commands();

}  // namespace kavel
