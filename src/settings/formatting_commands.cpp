#include <algorithm>

#include "core/log.h"
#include "settings/internal/commands.h"
#include "settings/settings.h"

namespace kavel {
namespace {

constexpr std::string_view kTarget = kSettingsLogTarget;

// An overlay text: stored unchanged, no log line.
CommandResult set_overlay_text(SettingsState& state, const std::string& value, std::string AppSettings::*field) {
  return change_and_save(state, [&](AppSettings& s) { s.*field = value; });
}

// Anything but the two other densities (compared whole, case-sensitive) is "standard".
std::string mapped_punctuation_density(const std::string& text) {
  return text == "minimal" || text == "conversational" ? text : "standard";
}

float held_sensitivity(float value) { return std::clamp(value, 1.0f, 3.0f); }

constexpr ArgSpec kUpdateOverlayStyleArgs[] = {{"style", ArgKind::String}};

CommandResult update_overlay_style(SettingsState& state, const CommandArgs& args) {
  return set_overlay_text(state, args.string("style"), &AppSettings::overlay_style);
}

constexpr ArgSpec kUpdateOverlayThemeArgs[] = {{"theme", ArgKind::String}};

CommandResult update_overlay_theme(SettingsState& state, const CommandArgs& args) {
  return set_overlay_text(state, args.string("theme"), &AppSettings::overlay_theme);
}

constexpr ArgSpec kUpdateOverlayShowTimerArgs[] = {{"show", ArgKind::Bool}};

CommandResult update_overlay_show_timer(SettingsState& state, const CommandArgs& args) {
  const bool show = args.flag("show");
  return change_and_save(state, [&](AppSettings& s) { s.overlay_show_timer = show; });
}

constexpr ArgSpec kUpdateWhisperModeArgs[] = {{"enabled", ArgKind::Bool}, {"sensitivity", ArgKind::OptF32}};

CommandResult update_whisper_mode(SettingsState& state, const CommandArgs& args) {
  const bool enabled = args.flag("enabled");
  const auto sensitivity = args.optional_f32("sensitivity");
  return change_and_save(state, [&](AppSettings& s) {
    s.whisper_mode = enabled;
    if (sensitivity) s.whisper_sensitivity = held_sensitivity(*sensitivity);
  });
}

constexpr ArgSpec kUpdateTransformSettingsArgs[] = {{"transformSelectionEnabled", ArgKind::Bool},
                                                    {"selfCorrectionEnabled", ArgKind::Bool}};

CommandResult update_transform_settings(SettingsState& state, const CommandArgs& args) {
  const bool transform = args.flag("transformSelectionEnabled");
  const bool correction = args.flag("selfCorrectionEnabled");
  return change_and_save(state, [&](AppSettings& s) {
    s.transform_selection_enabled = transform;
    s.self_correction_enabled = correction;
    log_info(kTarget, "Updated selection transform settings",
             {{"transform_selection_enabled", flag_text(transform)}, {"self_correction_enabled", flag_text(correction)}});
  });
}

constexpr ArgSpec kUpdateDeveloperSettingsArgs[] = {{"devModeEnabled", ArgKind::Bool},
                                                    {"devModeAutoDetect", ArgKind::Bool},
                                                    {"voiceCommandsEnabled", ArgKind::Bool}};

CommandResult update_developer_settings(SettingsState& state, const CommandArgs& args) {
  const bool dev_mode = args.flag("devModeEnabled");
  const bool auto_detect = args.flag("devModeAutoDetect");
  const bool voice_commands = args.flag("voiceCommandsEnabled");
  return change_and_save(state, [&](AppSettings& s) {
    s.dev_mode_enabled = dev_mode;
    s.dev_mode_auto_detect = auto_detect;
    s.voice_commands_enabled = voice_commands;
    log_info(kTarget, "Updated developer & voice command settings",
             {{"dev_mode_enabled", flag_text(dev_mode)},
              {"dev_mode_auto_detect", flag_text(auto_detect)},
              {"voice_commands_enabled", flag_text(voice_commands)}});
  });
}

constexpr ArgSpec kUpdateTranslationSettingsArgs[] = {{"translationMode", ArgKind::Bool},
                                                      {"translationTarget", ArgKind::String}};

CommandResult update_translation_settings(SettingsState& state, const CommandArgs& args) {
  const bool mode = args.flag("translationMode");
  const std::string& target = args.string("translationTarget");
  return change_and_save(state, [&](AppSettings& s) {
    s.translation_mode = mode;
    s.translation_target = target;
    log_info(kTarget, "Updated translation settings",
             {{"translation_mode", flag_text(mode)}, {"translation_target", target}});
  });
}

constexpr ArgSpec kUpdatePunctuationDensitySettingArgs[] = {{"punctuationDensity", ArgKind::String}};

CommandResult update_punctuation_density_setting(SettingsState& state, const CommandArgs& args) {
  const std::string& density = args.string("punctuationDensity");
  const std::string mapped = mapped_punctuation_density(density);
  return change_and_save(state, [&](AppSettings& s) {
    s.punctuation_density = mapped;
    log_info(kTarget, "Updated punctuation density setting", {{"punctuation_density", mapped}});
  });
}

}  // namespace

std::span<const CommandSpec> settings_formatting_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"update_overlay_style", settings_state_registered, Exec::Sync, with_args<kUpdateOverlayStyleArgs, update_overlay_style>},
      {"update_overlay_theme", settings_state_registered, Exec::Sync, with_args<kUpdateOverlayThemeArgs, update_overlay_theme>},
      {"update_overlay_show_timer", settings_state_registered, Exec::Sync, with_args<kUpdateOverlayShowTimerArgs, update_overlay_show_timer>},
      {"update_whisper_mode", settings_state_registered, Exec::Sync, with_args<kUpdateWhisperModeArgs, update_whisper_mode>},
      {"update_transform_settings", settings_state_registered, Exec::Sync, with_args<kUpdateTransformSettingsArgs, update_transform_settings>},
      {"update_developer_settings", settings_state_registered, Exec::Sync, with_args<kUpdateDeveloperSettingsArgs, update_developer_settings>},
      {"update_translation_settings", settings_state_registered, Exec::Sync, with_args<kUpdateTranslationSettingsArgs, update_translation_settings>},
      {"update_punctuation_density_setting", settings_state_registered, Exec::Sync, with_args<kUpdatePunctuationDensitySettingArgs, update_punctuation_density_setting>},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
