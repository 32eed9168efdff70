#include <fmt/format.h>

#include "core/log.h"
#include "platform/autostart.h"
#include "settings/internal/commands.h"
#include "settings/settings.h"
#include "settings/internal/settings_json.h"

namespace kavel {
namespace {

constexpr std::string_view kTarget = kSettingsLogTarget;

// One text argument stored unchanged in one text field.
CommandResult set_text(SettingsState& state, const std::string& value, std::string AppSettings::*field,
                       std::string_view message, std::string_view log_field) {
  return change_and_save(state, [&](AppSettings& s) {
    s.*field = value;
    log_info(kTarget, message, {{log_field, value}});
  });
}

CommandResult set_onboarding(SettingsState& state, bool completed, std::string_view message) {
  return change_and_save(state, [&](AppSettings& s) {
    s.onboarding_completed = completed;
    log_info(kTarget, message);
  });
}

constexpr ArgSpec kUpdateDictationModeArgs[] = {{"mode", ArgKind::Variant, kDictationModeNames}};

CommandResult update_dictation_mode(SettingsState& state, const CommandArgs& args) {
  const auto mode = static_cast<DictationMode>(args.variant("mode"));
  return change_and_save(state, [&](AppSettings& s) {
    s.mode = mode;
    log_info(kTarget, "Updated dictation mode", {{"mode", std::string(debug_name(mode))}});
  });
}

constexpr ArgSpec kUpdateMicDeviceArgs[] = {{"deviceName", ArgKind::OptString}};

CommandResult update_mic_device(SettingsState& state, const CommandArgs& args) {
  const auto& device = args.optional_string("deviceName");
  return change_and_save(state, [&](AppSettings& s) {
    s.mic_device = device;
    log_info(kTarget, "Updated audio input device preference", {{"mic_device", debug_optional(s.mic_device)}});
  });
}

constexpr ArgSpec kUpdateInferenceEngineArgs[] = {{"engine", ArgKind::String}};

CommandResult update_inference_engine(SettingsState& state, const CommandArgs& args) {
  return set_text(state, args.string("engine"), &AppSettings::inference_engine, "Updated inference engine preference",
                  "inference_engine");
}

constexpr ArgSpec kUpdateInjectionMethodArgs[] = {{"method", ArgKind::Variant, kInjectionMethodNames}};

CommandResult update_injection_method(SettingsState& state, const CommandArgs& args) {
  const auto method = static_cast<InjectionMethod>(args.variant("method"));
  return change_and_save(state, [&](AppSettings& s) {
    s.injection_method = method;
    log_info(kTarget, "Updated text injection method preference", {{"method", std::string(debug_name(method))}});
  });
}

constexpr ArgSpec kSetAutostartArgs[] = {{"enabled", ArgKind::Bool}};

CommandResult set_autostart(SettingsState& state, const CommandArgs& args) {
  const bool enabled = args.flag("enabled");
  if (enabled) {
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
  return change_and_save(state, [&](AppSettings& s) { s.start_on_boot = enabled; });
}

constexpr ArgSpec kUpdateCleanupTogglesArgs[] = {{"removeFillerWords", ArgKind::Bool},
                                                 {"autoCapitalize", ArgKind::Bool},
                                                 {"collapseRepeatedWords", ArgKind::Bool},
                                                 {"spokenCommands", ArgKind::Bool}};

CommandResult update_cleanup_toggles(SettingsState& state, const CommandArgs& args) {
  const bool fillers = args.flag("removeFillerWords");
  const bool capitalize = args.flag("autoCapitalize");
  const bool repeated = args.flag("collapseRepeatedWords");
  const bool commands = args.flag("spokenCommands");
  return change_and_save(state, [&](AppSettings& s) {
    s.remove_filler_words = fillers;
    s.auto_capitalize = capitalize;
    s.collapse_repeated_words = repeated;
    s.spoken_commands = commands;
    log_info(kTarget, "Updated cleanup rule toggles",
             {{"remove_filler_words", flag_text(fillers)},
              {"auto_capitalize", flag_text(capitalize)},
              {"collapse_repeated_words", flag_text(repeated)},
              {"spoken_commands", flag_text(commands)}});
  });
}

constexpr ArgSpec kUpdateLanguageArgs[] = {{"language", ArgKind::String}};

CommandResult update_language(SettingsState& state, const CommandArgs& args) {
  return set_text(state, args.string("language"), &AppSettings::language, "Language preference updated", "language");
}

}  // namespace

CommandResult cmd_get_settings(SettingsState& state, const IpcArgs&) {
  AppSettings copy;
  {
    auto guard = state.settings.lock();
    if (!guard) return std::unexpected(std::string(kSettingsLockError));
    copy = clone_settings(**guard);
  }
  return settings_json_value(copy);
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

std::span<const CommandSpec> settings_preference_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"get_settings", settings_state_registered, Exec::Sync, with_settings<cmd_get_settings>},
      {"update_dictation_mode", settings_state_registered, Exec::Sync, with_args<kUpdateDictationModeArgs, update_dictation_mode>},
      {"update_mic_device", settings_state_registered, Exec::Sync, with_args<kUpdateMicDeviceArgs, update_mic_device>},
      {"update_inference_engine", settings_state_registered, Exec::Sync, with_args<kUpdateInferenceEngineArgs, update_inference_engine>},
      {"toggle_pause", settings_state_registered, Exec::Sync, with_settings<cmd_toggle_pause>},
      {"update_injection_method", settings_state_registered, Exec::Sync, with_args<kUpdateInjectionMethodArgs, update_injection_method>},
      {"complete_onboarding", settings_state_registered, Exec::Sync, with_settings<cmd_complete_onboarding>},
      {"reset_onboarding", settings_state_registered, Exec::Sync, with_settings<cmd_reset_onboarding>},
      {"is_autostart_enabled", nullptr, Exec::Sync, cmd_is_autostart_enabled},
      {"set_autostart", settings_state_registered, Exec::Sync, with_args<kSetAutostartArgs, set_autostart>},
      {"update_cleanup_toggles", settings_state_registered, Exec::Sync, with_args<kUpdateCleanupTogglesArgs, update_cleanup_toggles>},
      {"update_language", settings_state_registered, Exec::Sync, with_args<kUpdateLanguageArgs, update_language>},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
