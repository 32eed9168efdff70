#include <algorithm>

#include "core/log.h"
#include "hotkey/hotkey.h"
#include "settings/commands.h"
#include "settings/persistence.h"
#include "settings/setter.h"
#include "window/overlay.h"

namespace kavel {
namespace {

constexpr std::string_view kTarget = kSettingsLogTarget;

// An overlay text: stored unchanged, no log line.
CommandResult set_overlay_text(SettingsState& state, const IpcArgs& args, std::string_view key,
                               std::string AppSettings::*field) {
  auto value = ipc_string(args, key);
  if (!value) return std::unexpected(std::move(value.error()));
  auto snapshot = change_settings(state, [&](AppSettings& s) { s.*field = *value; });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return save_and_reply(*snapshot);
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

CommandResult cmd_update_overlay_position(SettingsState& state, const IpcArgs& args) {
  auto position = ipc_string(args, "position");
  if (!position) return std::unexpected(std::move(position.error()));
  auto snapshot = change_settings(state, [&](AppSettings& s) { s.overlay_position = *position; });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  auto reply = save_and_reply(*snapshot);
  // The overlay moves only once the new place is stored.
  if (reply) reposition_overlay_window(*position);
  return reply;
}

CommandResult cmd_update_overlay_theme(SettingsState& state, const IpcArgs& args) {
  return set_overlay_text(state, args, "theme", &AppSettings::overlay_theme);
}

CommandResult cmd_update_overlay_show_timer(SettingsState& state, const IpcArgs& args) {
  auto show = ipc_bool(args, "show");
  if (!show) return std::unexpected(std::move(show.error()));
  auto snapshot = change_settings(state, [&](AppSettings& s) { s.overlay_show_timer = *show; });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return save_and_reply(*snapshot);
}

CommandResult cmd_update_whisper_mode(SettingsState& state, const IpcArgs& args) {
  auto enabled = ipc_bool(args, "enabled");
  if (!enabled) return std::unexpected(std::move(enabled.error()));
  auto sensitivity = ipc_optional_f32(args, "sensitivity");
  if (!sensitivity) return std::unexpected(std::move(sensitivity.error()));
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.whisper_mode = *enabled;
    if (*sensitivity) s.whisper_sensitivity = held_sensitivity(**sensitivity);
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return save_and_reply(*snapshot);
}

CommandResult cmd_update_transform_hotkey(SettingsState& state, const IpcArgs& args) {
  auto hotkey = ipc_optional_string(args, "hotkey");
  if (!hotkey) return std::unexpected(std::move(hotkey.error()));
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.transform_hotkey = *hotkey;
    log_info(kTarget, "Updated transform selection hotkey", {{"transform_hotkey", debug_optional(s.transform_hotkey)}});
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  // Takes the settings lock itself, so only after it was released here.
  reregister_all_shortcuts(state);
  return save_and_reply(*snapshot);
}

CommandResult cmd_update_transform_settings(SettingsState& state, const IpcArgs& args) {
  auto transform = ipc_bool(args, "transformSelectionEnabled");
  if (!transform) return std::unexpected(std::move(transform.error()));
  auto correction = ipc_bool(args, "selfCorrectionEnabled");
  if (!correction) return std::unexpected(std::move(correction.error()));
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.transform_selection_enabled = *transform;
    s.self_correction_enabled = *correction;
    log_info(kTarget, "Updated selection transform settings",
             {{"transform_selection_enabled", flag_text(*transform)}, {"self_correction_enabled", flag_text(*correction)}});
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return save_and_reply(*snapshot);
}

CommandResult cmd_update_developer_settings(SettingsState& state, const IpcArgs& args) {
  auto dev_mode = ipc_bool(args, "devModeEnabled");
  if (!dev_mode) return std::unexpected(std::move(dev_mode.error()));
  auto auto_detect = ipc_bool(args, "devModeAutoDetect");
  if (!auto_detect) return std::unexpected(std::move(auto_detect.error()));
  auto voice_commands = ipc_bool(args, "voiceCommandsEnabled");
  if (!voice_commands) return std::unexpected(std::move(voice_commands.error()));
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.dev_mode_enabled = *dev_mode;
    s.dev_mode_auto_detect = *auto_detect;
    s.voice_commands_enabled = *voice_commands;
    log_info(kTarget, "Updated developer & voice command settings",
             {{"dev_mode_enabled", flag_text(*dev_mode)},
              {"dev_mode_auto_detect", flag_text(*auto_detect)},
              {"voice_commands_enabled", flag_text(*voice_commands)}});
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return save_and_reply(*snapshot);
}

CommandResult cmd_update_translation_settings(SettingsState& state, const IpcArgs& args) {
  auto mode = ipc_bool(args, "translationMode");
  if (!mode) return std::unexpected(std::move(mode.error()));
  auto target = ipc_string(args, "translationTarget");
  if (!target) return std::unexpected(std::move(target.error()));
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.translation_mode = *mode;
    s.translation_target = *target;
    log_info(kTarget, "Updated translation settings",
             {{"translation_mode", flag_text(*mode)}, {"translation_target", *target}});
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return save_and_reply(*snapshot);
}

CommandResult cmd_update_punctuation_density_setting(SettingsState& state, const IpcArgs& args) {
  auto density = ipc_string(args, "punctuationDensity");
  if (!density) return std::unexpected(std::move(density.error()));
  const std::string mapped = mapped_punctuation_density(*density);
  auto snapshot = change_settings(state, [&](AppSettings& s) {
    s.punctuation_density = mapped;
    log_info(kTarget, "Updated punctuation density setting", {{"punctuation_density", mapped}});
  });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  return save_and_reply(*snapshot);
}

CommandResult cmd_update_auto_list_formatting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"autoListFormatting", &AppSettings::auto_list_formatting, "Updated auto list formatting setting",
                   "auto_list_formatting"});
}

CommandResult cmd_update_inline_math_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"inlineMathEnabled", &AppSettings::inline_math_enabled, "Updated inline math solver setting",
                   "inline_math_enabled"});
}

CommandResult cmd_update_media_pause_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"mediaPauseEnabled", &AppSettings::media_pause_enabled, "Updated media pause setting",
                   "media_pause_enabled"});
}

CommandResult cmd_update_auto_copy_to_clipboard_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"autoCopyToClipboard", &AppSettings::auto_copy_to_clipboard,
                   "Updated auto-copy to clipboard setting", "auto_copy_to_clipboard"});
}

CommandResult cmd_update_numbers_and_units_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"numbersAndUnitsFormatting", &AppSettings::numbers_and_units_formatting,
                   "Updated numbers and units formatting setting", "numbers_and_units_formatting"});
}

CommandResult cmd_update_smart_continuation_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"smartContinuationCasing", &AppSettings::smart_continuation_casing,
                   "Updated smart continuation casing setting", "smart_continuation_casing"});
}

CommandResult cmd_update_smart_question_detection_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"smartQuestionDetection", &AppSettings::smart_question_detection,
                   "Updated smart question detection setting", "smart_question_detection"});
}

CommandResult cmd_update_markdown_formatting_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"markdownFormattingEnabled", &AppSettings::markdown_formatting_enabled,
                   "Updated markdown formatting setting", "markdown_formatting_enabled"});
}

CommandResult cmd_update_tech_jargon_formatting_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"techJargonFormatting", &AppSettings::tech_jargon_formatting,
                   "Updated tech jargon formatting setting", "tech_jargon_formatting"});
}

CommandResult cmd_update_spoken_emojis_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"spokenEmojisEnabled", &AppSettings::spoken_emojis_enabled, "Updated spoken emojis setting",
                   "spoken_emojis_enabled"});
}

CommandResult cmd_update_conversational_acronyms_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"conversationalAcronymsEnabled", &AppSettings::conversational_acronyms_enabled,
                   "Updated conversational acronyms setting", "conversational_acronyms_enabled"});
}

CommandResult cmd_update_smart_url_email_formatting_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"smartUrlEmailFormatting", &AppSettings::smart_url_email_formatting,
                   "Updated smart URL and email formatting setting", "smart_url_email_formatting"});
}

CommandResult cmd_update_smart_enclosures_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"smartEnclosuresEnabled", &AppSettings::smart_enclosures_enabled, "Updated smart enclosures setting",
                   "smart_enclosures_enabled"});
}

CommandResult cmd_update_smart_casing_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"smartCasingFormatting", &AppSettings::smart_casing_formatting,
                   "Updated smart spoken casing setting", "smart_casing_formatting"});
}

CommandResult cmd_update_smart_table_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"smartTableFormatting", &AppSettings::smart_table_formatting, "Updated smart spoken table setting",
                   "smart_table_formatting"});
}

CommandResult cmd_update_smart_datetime_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"smartDatetimeFormatting", &AppSettings::smart_datetime_formatting,
                   "Updated smart spoken date and time setting", "smart_datetime_formatting"});
}

CommandResult cmd_update_smart_paths_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"smartPathsAndCallouts", &AppSettings::smart_paths_and_callouts,
                   "Updated smart paths and callouts setting", "smart_paths_and_callouts"});
}

CommandResult cmd_update_smart_directives_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"smartToneAndDirectives", &AppSettings::smart_tone_and_directives,
                   "Updated smart tone and directives setting", "smart_tone_and_directives"});
}

CommandResult cmd_update_smart_coding_snippets_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"smartCodingSnippets", &AppSettings::smart_coding_snippets,
                   "Updated smart coding snippets setting", "smart_coding_snippets"});
}

CommandResult cmd_update_smart_multilingual_setting(SettingsState& state, const IpcArgs& args) {
  return set_flag(state, args,
                  {"smartMultilingualMode", &AppSettings::smart_multilingual_mode,
                   "Updated smart multilingual mode setting", "smart_multilingual_mode"});
}

}  // namespace kavel
