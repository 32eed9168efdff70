#include <algorithm>

#include "core/log.h"
#include "settings/commands.h"
#include "settings/persistence.h"
#include "settings/setter.h"

namespace kavel {
namespace {

constexpr std::string_view kTarget = kSettingsLogTarget;

// An overlay text: stored unchanged, no log line.
CommandResult set_overlay_text(SettingsState& state, const IpcArgs& args, std::string_view key,
                               std::string AppSettings::*field) {
  auto value = ipc_string(args, key);
  if (!value) return std::unexpected(std::move(value.error()));
  return change_and_save(state, [&](AppSettings& s) { s.*field = *value; });
}

// Anything but the two other densities (compared whole, case-sensitive) is "standard".
std::string mapped_punctuation_density(const std::string& text) {
  return text == "minimal" || text == "conversational" ? text : "standard";
}

float held_sensitivity(float value) { return std::clamp(value, 1.0f, 3.0f); }

}  // namespace

CommandResult cmd_update_overlay_style(SettingsState& state, const IpcArgs& args) {
  return set_overlay_text(state, args, "style", &AppSettings::overlay_style);
}

CommandResult cmd_update_overlay_theme(SettingsState& state, const IpcArgs& args) {
  return set_overlay_text(state, args, "theme", &AppSettings::overlay_theme);
}

CommandResult cmd_update_overlay_show_timer(SettingsState& state, const IpcArgs& args) {
  auto show = ipc_bool(args, "show");
  if (!show) return std::unexpected(std::move(show.error()));
  return change_and_save(state, [&](AppSettings& s) { s.overlay_show_timer = *show; });
}

CommandResult cmd_update_whisper_mode(SettingsState& state, const IpcArgs& args) {
  auto enabled = ipc_bool(args, "enabled");
  if (!enabled) return std::unexpected(std::move(enabled.error()));
  auto sensitivity = ipc_optional_f32(args, "sensitivity");
  if (!sensitivity) return std::unexpected(std::move(sensitivity.error()));
  return change_and_save(state, [&](AppSettings& s) {
    s.whisper_mode = *enabled;
    if (*sensitivity) s.whisper_sensitivity = held_sensitivity(**sensitivity);
  });
}

CommandResult cmd_update_transform_settings(SettingsState& state, const IpcArgs& args) {
  auto transform = ipc_bool(args, "transformSelectionEnabled");
  if (!transform) return std::unexpected(std::move(transform.error()));
  auto correction = ipc_bool(args, "selfCorrectionEnabled");
  if (!correction) return std::unexpected(std::move(correction.error()));
  return change_and_save(state, [&](AppSettings& s) {
    s.transform_selection_enabled = *transform;
    s.self_correction_enabled = *correction;
    log_info(kTarget, "Updated selection transform settings",
             {{"transform_selection_enabled", flag_text(*transform)}, {"self_correction_enabled", flag_text(*correction)}});
  });
}

CommandResult cmd_update_developer_settings(SettingsState& state, const IpcArgs& args) {
  auto dev_mode = ipc_bool(args, "devModeEnabled");
  if (!dev_mode) return std::unexpected(std::move(dev_mode.error()));
  auto auto_detect = ipc_bool(args, "devModeAutoDetect");
  if (!auto_detect) return std::unexpected(std::move(auto_detect.error()));
  auto voice_commands = ipc_bool(args, "voiceCommandsEnabled");
  if (!voice_commands) return std::unexpected(std::move(voice_commands.error()));
  return change_and_save(state, [&](AppSettings& s) {
    s.dev_mode_enabled = *dev_mode;
    s.dev_mode_auto_detect = *auto_detect;
    s.voice_commands_enabled = *voice_commands;
    log_info(kTarget, "Updated developer & voice command settings",
             {{"dev_mode_enabled", flag_text(*dev_mode)},
              {"dev_mode_auto_detect", flag_text(*auto_detect)},
              {"voice_commands_enabled", flag_text(*voice_commands)}});
  });
}

CommandResult cmd_update_translation_settings(SettingsState& state, const IpcArgs& args) {
  auto mode = ipc_bool(args, "translationMode");
  if (!mode) return std::unexpected(std::move(mode.error()));
  auto target = ipc_string(args, "translationTarget");
  if (!target) return std::unexpected(std::move(target.error()));
  return change_and_save(state, [&](AppSettings& s) {
    s.translation_mode = *mode;
    s.translation_target = *target;
    log_info(kTarget, "Updated translation settings",
             {{"translation_mode", flag_text(*mode)}, {"translation_target", *target}});
  });
}

CommandResult cmd_update_punctuation_density_setting(SettingsState& state, const IpcArgs& args) {
  auto density = ipc_string(args, "punctuationDensity");
  if (!density) return std::unexpected(std::move(density.error()));
  const std::string mapped = mapped_punctuation_density(*density);
  return change_and_save(state, [&](AppSettings& s) {
    s.punctuation_density = mapped;
    log_info(kTarget, "Updated punctuation density setting", {{"punctuation_density", mapped}});
  });
}

}  // namespace kavel
