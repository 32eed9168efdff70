#include "transcribe/commands.h"

#include <vector>

#include <fmt/format.h>

#include "settings/storage.h"
#include "transcribe/idle.h"
#include "transcribe/worker.h"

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

CommandResult cmd_trigger_transcribe_audio(const IpcArgs& args) {
  auto samples = ipc_f32_array(args, "samples");
  if (!samples) return std::unexpected(std::move(samples.error()));
  auto name = ipc_optional_string(args, "modelName");
  if (!name) return std::unexpected(std::move(name.error()));
  const std::string model_name = name->value_or(std::string(kDefaultModelFileName));
  // The name is joined to model folders; "../x" or an absolute path would reach any file.
  if (!is_valid_model_name(model_name)) {
    return std::unexpected(
        fmt::format("Invalid model name '{}': expected a model file name or a cloud engine id", model_name));
  }
  if (auto submitted = submit_transcription_job(std::move(*samples), resolve_model_path(model_name).string());
      !submitted) {
    return std::unexpected(std::move(submitted.error()));
  }
  return CommandReply(nullptr);
}

std::span<const CommandSpec> transcribe_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"get_process_memory", StateKind::None, Exec::Sync, {}, cmd_get_process_memory},
      {"unload_model", StateKind::None, Exec::Sync, {}, cmd_unload_model},
      {"trim_working_set", StateKind::None, Exec::Sync, {}, cmd_trim_working_set},
      {"update_idle_timeout", StateKind::None, Exec::Sync, {{"seconds", ArgKind::U64}}, cmd_update_idle_timeout},
      {"trigger_transcribe_audio", StateKind::None, Exec::Sync, {{"samples", ArgKind::F32Array}, {"modelName", ArgKind::OptString}}, cmd_trigger_transcribe_audio},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
