#pragma once
// The IPC commands of the speech engines: memory, model unloading, the idle timeout, queuing
// raw samples for the worker, and the preferences that decide which model runs and how (the
// active model, GPU acceleration; both unload the loaded model). Shape and binding:
// core/command.h.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"

namespace kavel {

CommandResult cmd_get_process_memory(const IpcArgs& args);   // -> MiB
CommandResult cmd_get_gpu_backends(const IpcArgs& args);     // -> names of the graphics back ends, [] for none
CommandResult cmd_unload_model(const IpcArgs& args);         // -> MiB after the unload
CommandResult cmd_trim_working_set(const IpcArgs& args);     // -> null
CommandResult cmd_update_idle_timeout(const IpcArgs& args);  // seconds -> null
// samples (16 kHz mono, taken as they are), modelName? (default model) -> null
CommandResult cmd_trigger_transcribe_audio(const IpcArgs& args);
// modelName -> null. Refuses a name that is not a valid model name (settings/storage.h); sets
// the engine the name implies and unloads the loaded model before the save.
CommandResult cmd_set_active_model(SettingsState& state, const IpcArgs& args);

// The engine a model name implies: ".onnx" -> "onnx", "cloud:" -> "cloud", ".bin" ->
// "whisper_cpp" (case-sensitive, first rule wins); nullopt keeps the current engine.
std::optional<std::string_view> engine_for_model_name(std::string_view model_name);

// Where trigger_transcribe_audio queues its samples: the transcription job queue, which installs
// itself here when it is made. Until then the samples are refused with "Transcription worker has
// not been initialized".
using SampleSubmitter = std::expected<void, std::string> (*)(std::vector<float> samples, std::string model_path);
void set_sample_submitter(SampleSubmitter submitter);
std::expected<void, std::string> submit_samples(std::vector<float> samples, std::string model_path);

// Every command above and update_gpu_acceleration, by its IPC name.
std::span<const CommandSpec> transcribe_commands();

}  // namespace kavel
