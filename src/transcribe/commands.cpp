#include "transcribe/commands.h"

#include "transcribe/idle.h"

namespace kavel {

CommandResult cmd_get_process_memory(const IpcArgs&) { return CommandReply(get_process_memory()); }

CommandResult cmd_unload_model(const IpcArgs&) { return CommandReply(unload_model()); }

CommandResult cmd_trim_working_set(const IpcArgs&) {
  trim_working_set();
  return CommandReply(nullptr);
}

CommandResult cmd_update_idle_timeout(const IpcArgs& args) {
  auto seconds = ipc_u64(args, "seconds");
  if (!seconds) return std::unexpected(std::move(seconds.error()));
  update_idle_timeout(*seconds);
  return CommandReply(nullptr);
}

std::span<const CommandBinding> transcribe_command_bindings() {
  static constexpr CommandBinding bindings[] = {
      {"get_process_memory", nullptr, cmd_get_process_memory},
      {"unload_model", nullptr, cmd_unload_model},
      {"trim_working_set", nullptr, cmd_trim_working_set},
      {"update_idle_timeout", nullptr, cmd_update_idle_timeout},
  };
  return bindings;
}

}  // namespace kavel
