#pragma once
// The IPC commands of the speech engines: memory, model unloading, the idle timeout and queuing
// raw samples for the worker. Shape and binding: core/command.h.
#include <span>

#include "core/command.h"

namespace kavel {

CommandResult cmd_get_process_memory(const IpcArgs& args);   // -> MiB
CommandResult cmd_unload_model(const IpcArgs& args);         // -> MiB after the unload
CommandResult cmd_trim_working_set(const IpcArgs& args);     // -> null
CommandResult cmd_update_idle_timeout(const IpcArgs& args);  // seconds -> null
// samples (16 kHz mono, taken as they are), modelName? (default model) -> null
CommandResult cmd_trigger_transcribe_audio(const IpcArgs& args);

// Every command above, by its IPC name.
std::span<const CommandSpec> transcribe_commands();

}  // namespace kavel
