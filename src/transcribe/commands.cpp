#include "transcribe/internal/commands.h"

#include <vector>

#include "core/log.h"
#include "core/model_name.h"
#include "settings/settings.h"
#include "transcribe/internal/idle.h"
#include "transcribe/internal/unload.h"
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
constexpr ArgSpec kTranscribeAudioArgs[] = {{"samples", ArgKind::F32Array}, {"modelName", ArgKind::OptString}};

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

CommandResult transcribe_audio(const CommandArgs& args) {
  const std::string model_name = args.optional_string("modelName").value_or(std::string(kDefaultModelFileName));
  if (auto checked = check_model_name(model_name); !checked) return std::unexpected(std::move(checked.error()));
  if (auto submitted = submit_samples(args.f32_array("samples"), resolve_model_path(model_name).string());
      !submitted) {
    return std::unexpected(std::move(submitted.error()));
  }
  return CommandReply(nullptr);
}

}  // namespace

std::optional<std::string_view> engine_for_model_name(std::string_view model_name) {
  if (model_name.ends_with(".onnx")) return "onnx";
  if (model_name.starts_with("cloud:")) return "cloud";
  if (model_name.ends_with(".bin")) return "whisper_cpp";
  return std::nullopt;
}

CommandResult cmd_set_active_model(SettingsState& state, const IpcArgs& args) {
  return run_with_args(kSetActiveModelArgs, state, args, set_active_model);
}

CommandResult cmd_get_process_memory(const IpcArgs&) { return CommandReply(get_process_memory()); }

CommandResult cmd_get_gpu_backends(const IpcArgs&) { return CommandReply(whisper_binding_gpu_backends()); }

CommandResult cmd_unload_model(const IpcArgs&) { return CommandReply(unload_model()); }

CommandResult cmd_trim_working_set(const IpcArgs&) {
  trim_working_set();
  return CommandReply(nullptr);
}

CommandResult cmd_update_idle_timeout(const IpcArgs& args) {
  return run_with_args(kIdleTimeoutArgs, args, set_idle_timeout);
}

CommandResult cmd_trigger_transcribe_audio(const IpcArgs& args) {
  return run_with_args(kTranscribeAudioArgs, args, transcribe_audio);
}

std::span<const CommandSpec> transcribe_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands = [] {
    std::vector<CommandSpec> rows{
      {"get_process_memory", StateKind::None, Exec::Sync, cmd_get_process_memory},
      {"get_gpu_backends", StateKind::None, Exec::Sync, cmd_get_gpu_backends},
      {"unload_model", StateKind::None, Exec::Sync, cmd_unload_model},
      {"trim_working_set", StateKind::None, Exec::Sync, cmd_trim_working_set},
      {"update_idle_timeout", StateKind::None, Exec::Sync, cmd_update_idle_timeout},
      {"trigger_transcribe_audio", StateKind::None, Exec::Sync, cmd_trigger_transcribe_audio},
      {"set_active_model", StateKind::Settings, Exec::Sync, nullptr, cmd_set_active_model},
    };
    for (auto& row : flag_setter_commands<kTranscribeFlags>()) rows.push_back(std::move(row));
    return rows;
  }();
  // clang-format on
  return commands;
}

}  // namespace kavel
