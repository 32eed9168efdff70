#include <fmt/format.h>

#include "core/log.h"
#include "platform/autostart.h"
#include "settings/commands.h"
#include "settings/persistence.h"
#include "settings/setter.h"
#include "settings/settings_json.h"
#include "settings/storage.h"
#include "llm/unload.h"
#include "transcribe/unload.h"

namespace kavel {
namespace {

constexpr std::string_view kTarget = kSettingsLogTarget;

// One text argument stored unchanged in one text field.
CommandResult set_text(SettingsState& state, const IpcArgs& args, std::string_view key,
                       std::string AppSettings::*field, std::string_view message, std::string_view log_field) {
  auto value = ipc_string(args, key);
  if (!value) return std::unexpected(std::move(value.error()));
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.*field = *value;
    log_info(kTarget, message, {{log_field, *value}});
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return save_and_reply(*snapshot);
}

CommandResult set_onboarding(SettingsState& state, bool completed, std::string_view message) {
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.onboarding_completed = completed;
    log_info(kTarget, message);
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return save_and_reply(*snapshot);
}

template <class Enum, std::size_t N>
JsonResult<Enum> ipc_enum(const IpcArgs& args, std::string_view key, const std::array<std::string_view, N>& names) {
  auto index = ipc_variant(args, key, names);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<Enum>(*index);
}

}  // namespace

std::optional<std::string_view> engine_for_model_name(std::string_view model_name) {
  if (model_name.ends_with(".onnx")) return "onnx";
  if (model_name.starts_with("cloud:")) return "cloud";
  if (model_name.ends_with(".bin")) return "whisper_cpp";
  return std::nullopt;
}

CommandResult cmd_get_settings(SettingsState& state, const IpcArgs&) {
  AppSettings copy;
  {
    auto guard = state.settings.lock();
    if (!guard) return std::unexpected(std::string(kSettingsLockError));
    copy = clone_settings(**guard);
  }
  return settings_json_value(copy);
}

CommandResult cmd_update_dictation_mode(SettingsState& state, const IpcArgs& args) {
  auto mode = ipc_enum<DictationMode>(args, "mode", kDictationModeNames);
  if (!mode) return std::unexpected(std::move(mode.error()));
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.mode = *mode;
    log_info(kTarget, "Updated dictation mode", {{"mode", std::string(debug_name(*mode))}});
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return save_and_reply(*snapshot);
}

CommandResult cmd_update_mic_device(SettingsState& state, const IpcArgs& args) {
  auto device = ipc_optional_string(args, "deviceName");
  if (!device) return std::unexpected(std::move(device.error()));
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.mic_device = *device;
    log_info(kTarget, "Updated audio input device preference", {{"mic_device", debug_optional(s.mic_device)}});
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return save_and_reply(*snapshot);
}

CommandResult cmd_update_inference_engine(SettingsState& state, const IpcArgs& args) {
  return set_text(state, args, "engine", &AppSettings::inference_engine, "Updated inference engine preference",
                  "inference_engine");
}

CommandResult cmd_toggle_pause(SettingsState& state, const IpcArgs&) {
  bool paused = false;
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.is_paused = !s.is_paused;
    paused = s.is_paused;
    log_info(kTarget, "Toggled global pause state", {{"is_paused", flag_text(paused)}});
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  // The pause takes effect in memory either way; a failed save is only worth a warning.
  if (auto saved = save_settings(*snapshot); !saved) {
    log_warn(kTarget, fmt::format("Failed to save settings after toggling pause: {}", saved.error()));
  }
  return paused;
}

CommandResult cmd_update_auto_stop_silence(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"enabled", &AppSettings::auto_stop_silence, "Updated auto-stop on silence preference", "auto_stop_silence"});
}

CommandResult cmd_update_injection_method(SettingsState& state, const IpcArgs& args) {
  auto method = ipc_enum<InjectionMethod>(args, "method", kInjectionMethodNames);
  if (!method) return std::unexpected(std::move(method.error()));
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.injection_method = *method;
    log_info(kTarget, "Updated text injection method preference", {{"method", std::string(debug_name(*method))}});
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return save_and_reply(*snapshot);
}

CommandResult cmd_update_trailing_space(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"enabled", &AppSettings::add_trailing_space, "Updated trailing space preference", "add_trailing_space"});
}

CommandResult cmd_update_sound_cues(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args, {"enabled", &AppSettings::sound_cues, "Updated sound cues preference", "sound_cues"});
}

CommandResult cmd_update_history_enabled(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"enabled", &AppSettings::history_enabled, "Updated history recording preference", "history_enabled"});
}

CommandResult cmd_complete_onboarding(SettingsState& state, const IpcArgs&) {
  return set_onboarding(state, true, "Marked onboarding wizard as completed");
}

CommandResult cmd_reset_onboarding(SettingsState& state, const IpcArgs&) {
  return set_onboarding(state, false, "Reset onboarding status to re-run walkthrough");
}

CommandResult cmd_is_autostart_enabled(const IpcArgs&) {
  auto enabled = platform::is_launch_at_login_enabled();
  if (!enabled) return std::unexpected(std::move(enabled.error()));
  return *enabled;
}

CommandResult cmd_set_autostart(SettingsState& state, const IpcArgs& args) {
  auto enabled = ipc_bool(args, "enabled");
  if (!enabled) return std::unexpected(std::move(enabled.error()));
  if (*enabled) {
    if (auto done = platform::enable_launch_at_login(); !done) {
      return std::unexpected("Failed to enable autostart: " + done.error());
    }
    log_info(kTarget, "Enabled Windows launch at startup");
  } else {
    if (auto done = platform::disable_launch_at_login(); !done) {
      return std::unexpected("Failed to disable autostart: " + done.error());
    }
    log_info(kTarget, "Disabled Windows launch at startup");
  }
  auto snapshot = change_settings(state, [&](AppSettings& s) { s.start_on_boot = *enabled; });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return save_and_reply(*snapshot);
}

CommandResult cmd_update_cleanup_toggles(SettingsState& state, const IpcArgs& args) {
  auto fillers = ipc_bool(args, "removeFillerWords");
  if (!fillers) return std::unexpected(std::move(fillers.error()));
  auto capitalize = ipc_bool(args, "autoCapitalize");
  if (!capitalize) return std::unexpected(std::move(capitalize.error()));
  auto repeated = ipc_bool(args, "collapseRepeatedWords");
  if (!repeated) return std::unexpected(std::move(repeated.error()));
  auto commands = ipc_bool(args, "spokenCommands");
  if (!commands) return std::unexpected(std::move(commands.error()));
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.remove_filler_words = *fillers;
    s.auto_capitalize = *capitalize;
    s.collapse_repeated_words = *repeated;
    s.spoken_commands = *commands;
    log_info(kTarget, "Updated cleanup rule toggles",
             {{"remove_filler_words", flag_text(*fillers)},
              {"auto_capitalize", flag_text(*capitalize)},
              {"collapse_repeated_words", flag_text(*repeated)},
              {"spoken_commands", flag_text(*commands)}});
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return save_and_reply(*snapshot);
}

CommandResult cmd_set_active_model(SettingsState& state, const IpcArgs& args) {
  auto name = ipc_string(args, "modelName");
  if (!name) return std::unexpected(std::move(name.error()));
  // The name is later joined to model folders; "../x" or an absolute path would reach any file.
  if (!is_valid_model_name(*name)) {
    return std::unexpected(fmt::format("Invalid model name '{}': expected a model file name or a cloud engine id", *name));
  }
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.model_name = *name;
    if (auto engine = engine_for_model_name(*name)) s.inference_engine = std::string(*engine);
    log_info(kTarget, "Active speech model & engine updated", {{"model", *name}, {"engine", s.inference_engine}});
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  unload_whisper_model();
  return save_and_reply(*snapshot);
}

CommandResult cmd_update_language(SettingsState& state, const IpcArgs& args) {
  return set_text(state, args, "language", &AppSettings::language, "Language preference updated", "language");
}

CommandResult cmd_update_gpu_acceleration(SettingsState& state, const IpcArgs& args) {
  auto enabled = ipc_bool(args, "enabled");
  if (!enabled) return std::unexpected(std::move(enabled.error()));
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.gpu_acceleration = *enabled;
    log_info(kTarget, "Updated GPU acceleration preference", {{"gpu_acceleration", flag_text(*enabled)}});
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  unload_whisper_model();
  return save_and_reply(*snapshot);
}

CommandResult cmd_update_smart_cleanup(SettingsState& state, const IpcArgs& args) {
  auto enabled = ipc_bool(args, "enabled");
  if (!enabled) return std::unexpected(std::move(enabled.error()));
  auto tone = ipc_optional_string(args, "tone");
  if (!tone) return std::unexpected(std::move(tone.error()));
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.smart_cleanup_enabled = *enabled;
    if (*tone) s.smart_cleanup_tone = **tone;
    log_info(kTarget, "Updated smart cleanup preference",
             {{"smart_cleanup", flag_text(*enabled)}, {"tone", s.smart_cleanup_tone}});
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  if (!*enabled) unload_llm_model();
  return save_and_reply(*snapshot);
}

CommandResult cmd_update_per_app_profiles_enabled(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"enabled", &AppSettings::per_app_profiles_enabled, "Updated per-app profiles master preference",
                   "per_app_profiles"});
}

CommandResult cmd_update_sync_history(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args, {"enabled", &AppSettings::sync_history, "Updated sync history preference", "sync_history"});
}

}  // namespace kavel
