#include "transcribe/internal/commands.h"

#include <vector>

#include "core/log.h"
#include "core/model_name.h"
#include "settings/settings.h"
#include "transcribe/internal/idle.h"
#include "transcribe/transcribe.h"
#include "transcribe/internal/whisper_binding.h"

namespace kavel {
namespace {

// A model loaded for the old preference is no longer the right one: the next run loads again.
constexpr FlagSetter kTranscribeFlags[] = {
    {"update_gpu_acceleration", "enabled", &AppSettings::gpu_acceleration, "Updated GPU acceleration preference",
     "gpu_acceleration", unload_whisper_model},
};

constexpr ArgSpec kSetActiveModelArgs[] = {{"modelName", ArgKind::String}};
constexpr ArgSpec kIdleTimeoutArgs[] = {{"seconds", ArgKind::U64}};

CommandResult set_active_model(SettingsState& state, const CommandArgs& args) {
  const std::string& name = args.string("modelName");
  if (auto checked = check_model_name(name); !checked) return std::unexpected(std::move(checked.error()));
  return change_and_save(
      state,
      [&](AppSettings& s) {
        s.model_name = name;
        if (auto engine = engine_for_model_name(name)) s.inference_engine = std::string(*engine);
        log_info(kSettingsLogTarget, "Active speech model & engine updated",
                 {{"model", name}, {"engine", s.inference_engine}});
      },
      unload_whisper_model);
}

CommandResult set_idle_timeout(const CommandArgs& args) {
  update_idle_timeout(args.u64("seconds"));
  return CommandReply(nullptr);
}

}  // namespace

std::optional<std::string_view> engine_for_model_name(std::string_view model_name) {
  if (model_name.ends_with(".onnx")) return "onnx";
  if (model_name.starts_with("cloud:")) return "cloud";
  if (model_name.ends_with(".bin")) return "whisper_cpp";
  return std::nullopt;
}

CommandResult cmd_get_process_memory(const IpcArgs&) { return CommandReply(get_process_memory()); }

CommandResult cmd_get_gpu_backends(const IpcArgs&) { return CommandReply(whisper_binding_gpu_backends()); }

CommandResult cmd_unload_model(const IpcArgs&) { return CommandReply(unload_model()); }

CommandResult cmd_get_speech_model_status(const IpcArgs&) {
  CommandReply reply = CommandReply::object();
  reply["is_loaded"] = whisper_model_loaded();
  return reply;
}

CommandResult cmd_trim_working_set(const IpcArgs&) {
  trim_working_set();
  return CommandReply(nullptr);
}

std::span<const CommandSpec> transcribe_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands = [] {
    std::vector<CommandSpec> rows{
      {"get_process_memory", nullptr, Exec::Sync, cmd_get_process_memory},
      {"get_gpu_backends", nullptr, Exec::Sync, cmd_get_gpu_backends},
      {"unload_model", nullptr, Exec::Sync, cmd_unload_model},
      {"get_speech_model_status", nullptr, Exec::Sync, cmd_get_speech_model_status},
      {"trim_working_set", nullptr, Exec::Sync, cmd_trim_working_set},
      {"update_idle_timeout", nullptr, Exec::Sync, with_args<kIdleTimeoutArgs, set_idle_timeout>},
      {"set_active_model", settings_state_registered, Exec::Sync, with_args<kSetActiveModelArgs, set_active_model>},
    };
    for (auto& row : flag_setter_commands<kTranscribeFlags>()) rows.push_back(std::move(row));
    return rows;
  }();
  // clang-format on
  return commands;
}

}  // namespace kavel
