#pragma once
// The IPC commands of the speech engines: memory, model unloading, the idle timeout, and the
// preferences that decide which model runs and how (the active model, GPU acceleration; both
// unload the loaded model). Shape and binding: core/command.h.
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
// -> {"is_loaded": whether a speech model is in memory}
CommandResult cmd_get_speech_model_status(const IpcArgs& args);
CommandResult cmd_trim_working_set(const IpcArgs& args);     // -> null

// The engine a model name implies: ".onnx" -> "onnx", "cloud:" -> "cloud", ".bin" ->
// "whisper_cpp" (case-sensitive, first rule wins); nullopt keeps the current engine.
std::optional<std::string_view> engine_for_model_name(std::string_view model_name);

// transcribe_commands() (transcribe/transcribe.h) lists every command above,
// update_idle_timeout (seconds -> null), update_gpu_acceleration and set_active_model
// (modelName -> null: refuses a name that is not a valid model name (settings/settings.h); sets
// the engine the name implies and unloads the loaded model before the save).

}  // namespace kavel
