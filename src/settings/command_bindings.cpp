#include <vector>

#include "settings/commands.h"

namespace kavel {
namespace {

constexpr std::string_view kDictationModes[] = {"hold_to_talk", "toggle"};
constexpr std::string_view kInjectionMethods[] = {"clipboard", "type_keys"};

}  // namespace

std::span<const CommandSpec> settings_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"get_settings", StateKind::Settings, Exec::Sync, {}, nullptr, cmd_get_settings},
      {"update_dictation_mode", StateKind::Settings, Exec::Sync, {{"mode", ArgKind::Variant, kDictationModes}}, nullptr, cmd_update_dictation_mode},
      {"update_mic_device", StateKind::Settings, Exec::Sync, {{"deviceName", ArgKind::OptString}}, nullptr, cmd_update_mic_device},
      {"update_inference_engine", StateKind::Settings, Exec::Sync, {{"engine", ArgKind::String}}, nullptr, cmd_update_inference_engine},
      {"toggle_pause", StateKind::Settings, Exec::Sync, {}, nullptr, cmd_toggle_pause},
      {"update_auto_stop_silence", StateKind::Settings, Exec::Sync, {{"enabled", ArgKind::Bool}}, nullptr, cmd_update_auto_stop_silence},
      {"update_injection_method", StateKind::Settings, Exec::Sync, {{"method", ArgKind::Variant, kInjectionMethods}}, nullptr, cmd_update_injection_method},
      {"update_trailing_space", StateKind::Settings, Exec::Sync, {{"enabled", ArgKind::Bool}}, nullptr, cmd_update_trailing_space},
      {"update_sound_cues", StateKind::Settings, Exec::Sync, {{"enabled", ArgKind::Bool}}, nullptr, cmd_update_sound_cues},
      {"update_history_enabled", StateKind::Settings, Exec::Sync, {{"enabled", ArgKind::Bool}}, nullptr, cmd_update_history_enabled},
      {"complete_onboarding", StateKind::Settings, Exec::Sync, {}, nullptr, cmd_complete_onboarding},
      {"reset_onboarding", StateKind::Settings, Exec::Sync, {}, nullptr, cmd_reset_onboarding},
      {"is_autostart_enabled", StateKind::None, Exec::Sync, {}, cmd_is_autostart_enabled},
      {"set_autostart", StateKind::Settings, Exec::Sync, {{"enabled", ArgKind::Bool}}, nullptr, cmd_set_autostart},
      {"update_cleanup_toggles", StateKind::Settings, Exec::Sync, {{"removeFillerWords", ArgKind::Bool}, {"autoCapitalize", ArgKind::Bool}, {"collapseRepeatedWords", ArgKind::Bool}, {"spokenCommands", ArgKind::Bool}}, nullptr, cmd_update_cleanup_toggles},
      {"set_active_model", StateKind::Settings, Exec::Sync, {{"modelName", ArgKind::String}}, nullptr, cmd_set_active_model},
      {"update_language", StateKind::Settings, Exec::Sync, {{"language", ArgKind::String}}, nullptr, cmd_update_language},
      {"update_gpu_acceleration", StateKind::Settings, Exec::Sync, {{"enabled", ArgKind::Bool}}, nullptr, cmd_update_gpu_acceleration},
      {"update_smart_cleanup", StateKind::Settings, Exec::Sync, {{"enabled", ArgKind::Bool}, {"tone", ArgKind::OptString}}, nullptr, cmd_update_smart_cleanup},
      {"update_per_app_profiles_enabled", StateKind::Settings, Exec::Sync, {{"enabled", ArgKind::Bool}}, nullptr, cmd_update_per_app_profiles_enabled},
      {"update_sync_history", StateKind::Settings, Exec::Sync, {{"enabled", ArgKind::Bool}}, nullptr, cmd_update_sync_history},
      {"update_overlay_style", StateKind::Settings, Exec::Sync, {{"style", ArgKind::String}}, nullptr, cmd_update_overlay_style},
      {"update_overlay_position", StateKind::Settings, Exec::Sync, {{"position", ArgKind::String}}, nullptr, cmd_update_overlay_position},
      {"update_overlay_theme", StateKind::Settings, Exec::Sync, {{"theme", ArgKind::String}}, nullptr, cmd_update_overlay_theme},
      {"update_overlay_show_timer", StateKind::Settings, Exec::Sync, {{"show", ArgKind::Bool}}, nullptr, cmd_update_overlay_show_timer},
      {"update_whisper_mode", StateKind::Settings, Exec::Sync, {{"enabled", ArgKind::Bool}, {"sensitivity", ArgKind::OptF32}}, nullptr, cmd_update_whisper_mode},
      {"update_transform_hotkey", StateKind::Settings, Exec::Sync, {{"hotkey", ArgKind::OptString}}, nullptr, cmd_update_transform_hotkey},
      {"update_transform_settings", StateKind::Settings, Exec::Sync, {{"transformSelectionEnabled", ArgKind::Bool}, {"selfCorrectionEnabled", ArgKind::Bool}}, nullptr, cmd_update_transform_settings},
      {"update_developer_settings", StateKind::Settings, Exec::Sync, {{"devModeEnabled", ArgKind::Bool}, {"devModeAutoDetect", ArgKind::Bool}, {"voiceCommandsEnabled", ArgKind::Bool}}, nullptr, cmd_update_developer_settings},
      {"update_translation_settings", StateKind::Settings, Exec::Sync, {{"translationMode", ArgKind::Bool}, {"translationTarget", ArgKind::String}}, nullptr, cmd_update_translation_settings},
      {"update_punctuation_density_setting", StateKind::Settings, Exec::Sync, {{"punctuationDensity", ArgKind::String}}, nullptr, cmd_update_punctuation_density_setting},
      {"update_auto_list_formatting", StateKind::Settings, Exec::Sync, {{"autoListFormatting", ArgKind::Bool}}, nullptr, cmd_update_auto_list_formatting},
      {"update_inline_math_setting", StateKind::Settings, Exec::Sync, {{"inlineMathEnabled", ArgKind::Bool}}, nullptr, cmd_update_inline_math_setting},
      {"update_media_pause_setting", StateKind::Settings, Exec::Sync, {{"mediaPauseEnabled", ArgKind::Bool}}, nullptr, cmd_update_media_pause_setting},
      {"update_auto_copy_to_clipboard_setting", StateKind::Settings, Exec::Sync, {{"autoCopyToClipboard", ArgKind::Bool}}, nullptr, cmd_update_auto_copy_to_clipboard_setting},
      {"update_numbers_and_units_setting", StateKind::Settings, Exec::Sync, {{"numbersAndUnitsFormatting", ArgKind::Bool}}, nullptr, cmd_update_numbers_and_units_setting},
      {"update_smart_continuation_setting", StateKind::Settings, Exec::Sync, {{"smartContinuationCasing", ArgKind::Bool}}, nullptr, cmd_update_smart_continuation_setting},
      {"update_smart_question_detection_setting", StateKind::Settings, Exec::Sync, {{"smartQuestionDetection", ArgKind::Bool}}, nullptr, cmd_update_smart_question_detection_setting},
      {"update_markdown_formatting_setting", StateKind::Settings, Exec::Sync, {{"markdownFormattingEnabled", ArgKind::Bool}}, nullptr, cmd_update_markdown_formatting_setting},
      {"update_tech_jargon_formatting_setting", StateKind::Settings, Exec::Sync, {{"techJargonFormatting", ArgKind::Bool}}, nullptr, cmd_update_tech_jargon_formatting_setting},
      {"update_spoken_emojis_setting", StateKind::Settings, Exec::Sync, {{"spokenEmojisEnabled", ArgKind::Bool}}, nullptr, cmd_update_spoken_emojis_setting},
      {"update_conversational_acronyms_setting", StateKind::Settings, Exec::Sync, {{"conversationalAcronymsEnabled", ArgKind::Bool}}, nullptr, cmd_update_conversational_acronyms_setting},
      {"update_smart_url_email_formatting_setting", StateKind::Settings, Exec::Sync, {{"smartUrlEmailFormatting", ArgKind::Bool}}, nullptr, cmd_update_smart_url_email_formatting_setting},
      {"update_smart_enclosures_setting", StateKind::Settings, Exec::Sync, {{"smartEnclosuresEnabled", ArgKind::Bool}}, nullptr, cmd_update_smart_enclosures_setting},
      {"update_smart_casing_setting", StateKind::Settings, Exec::Sync, {{"smartCasingFormatting", ArgKind::Bool}}, nullptr, cmd_update_smart_casing_setting},
      {"update_smart_table_setting", StateKind::Settings, Exec::Sync, {{"smartTableFormatting", ArgKind::Bool}}, nullptr, cmd_update_smart_table_setting},
      {"update_smart_datetime_setting", StateKind::Settings, Exec::Sync, {{"smartDatetimeFormatting", ArgKind::Bool}}, nullptr, cmd_update_smart_datetime_setting},
      {"update_smart_paths_setting", StateKind::Settings, Exec::Sync, {{"smartPathsAndCallouts", ArgKind::Bool}}, nullptr, cmd_update_smart_paths_setting},
      {"update_smart_directives_setting", StateKind::Settings, Exec::Sync, {{"smartToneAndDirectives", ArgKind::Bool}}, nullptr, cmd_update_smart_directives_setting},
      {"update_smart_coding_snippets_setting", StateKind::Settings, Exec::Sync, {{"smartCodingSnippets", ArgKind::Bool}}, nullptr, cmd_update_smart_coding_snippets_setting},
      {"update_smart_multilingual_setting", StateKind::Settings, Exec::Sync, {{"smartMultilingualMode", ArgKind::Bool}}, nullptr, cmd_update_smart_multilingual_setting},
      {"add_dictionary_entry", StateKind::Settings, Exec::Sync, {{"from", ArgKind::String}, {"to", ArgKind::String}}, nullptr, cmd_add_dictionary_entry},
      {"update_dictionary_entry", StateKind::Settings, Exec::Sync, {{"id", ArgKind::String}, {"from", ArgKind::String}, {"to", ArgKind::String}}, nullptr, cmd_update_dictionary_entry},
      {"delete_dictionary_entry", StateKind::Settings, Exec::Sync, {{"id", ArgKind::String}}, nullptr, cmd_delete_dictionary_entry},
      {"add_snippet_entry", StateKind::Settings, Exec::Sync, {{"trigger", ArgKind::String}, {"replacement", ArgKind::String}}, nullptr, cmd_add_snippet_entry},
      {"update_snippet_entry", StateKind::Settings, Exec::Sync, {{"id", ArgKind::String}, {"trigger", ArgKind::String}, {"replacement", ArgKind::String}}, nullptr, cmd_update_snippet_entry},
      {"delete_snippet_entry", StateKind::Settings, Exec::Sync, {{"id", ArgKind::String}}, nullptr, cmd_delete_snippet_entry},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
