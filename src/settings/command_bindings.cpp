#include <vector>

#include "settings/internal/commands.h"
#include "settings/settings.h"

namespace kavel {
namespace {

// clang-format off
constexpr FlagSetter kFlags[] = {
    {"update_auto_stop_silence", "enabled", &AppSettings::auto_stop_silence, "Updated auto-stop on silence preference", "auto_stop_silence"},
    {"update_trailing_space", "enabled", &AppSettings::add_trailing_space, "Updated trailing space preference", "add_trailing_space"},
    {"update_sound_cues", "enabled", &AppSettings::sound_cues, "Updated sound cues preference", "sound_cues"},
    {"update_history_enabled", "enabled", &AppSettings::history_enabled, "Updated history recording preference", "history_enabled"},
    {"update_per_app_profiles_enabled", "enabled", &AppSettings::per_app_profiles_enabled, "Updated per-app profiles master preference", "per_app_profiles"},
    {"update_sync_history", "enabled", &AppSettings::sync_history, "Updated sync history preference", "sync_history"},
    {"update_auto_list_formatting", "autoListFormatting", &AppSettings::auto_list_formatting, "Updated auto list formatting setting", "auto_list_formatting"},
    {"update_inline_math_setting", "inlineMathEnabled", &AppSettings::inline_math_enabled, "Updated inline math solver setting", "inline_math_enabled"},
    {"update_media_pause_setting", "mediaPauseEnabled", &AppSettings::media_pause_enabled, "Updated media pause setting", "media_pause_enabled"},
    {"update_auto_copy_to_clipboard_setting", "autoCopyToClipboard", &AppSettings::auto_copy_to_clipboard, "Updated auto-copy to clipboard setting", "auto_copy_to_clipboard"},
    {"update_numbers_and_units_setting", "numbersAndUnitsFormatting", &AppSettings::numbers_and_units_formatting, "Updated numbers and units formatting setting", "numbers_and_units_formatting"},
    {"update_smart_continuation_setting", "smartContinuationCasing", &AppSettings::smart_continuation_casing, "Updated smart continuation casing setting", "smart_continuation_casing"},
    {"update_smart_question_detection_setting", "smartQuestionDetection", &AppSettings::smart_question_detection, "Updated smart question detection setting", "smart_question_detection"},
    {"update_markdown_formatting_setting", "markdownFormattingEnabled", &AppSettings::markdown_formatting_enabled, "Updated markdown formatting setting", "markdown_formatting_enabled"},
    {"update_tech_jargon_formatting_setting", "techJargonFormatting", &AppSettings::tech_jargon_formatting, "Updated tech jargon formatting setting", "tech_jargon_formatting"},
    {"update_spoken_emojis_setting", "spokenEmojisEnabled", &AppSettings::spoken_emojis_enabled, "Updated spoken emojis setting", "spoken_emojis_enabled"},
    {"update_conversational_acronyms_setting", "conversationalAcronymsEnabled", &AppSettings::conversational_acronyms_enabled, "Updated conversational acronyms setting", "conversational_acronyms_enabled"},
    {"update_smart_url_email_formatting_setting", "smartUrlEmailFormatting", &AppSettings::smart_url_email_formatting, "Updated smart URL and email formatting setting", "smart_url_email_formatting"},
    {"update_smart_enclosures_setting", "smartEnclosuresEnabled", &AppSettings::smart_enclosures_enabled, "Updated smart enclosures setting", "smart_enclosures_enabled"},
    {"update_smart_casing_setting", "smartCasingFormatting", &AppSettings::smart_casing_formatting, "Updated smart spoken casing setting", "smart_casing_formatting"},
    {"update_smart_table_setting", "smartTableFormatting", &AppSettings::smart_table_formatting, "Updated smart spoken table setting", "smart_table_formatting"},
    {"update_smart_datetime_setting", "smartDatetimeFormatting", &AppSettings::smart_datetime_formatting, "Updated smart spoken date and time setting", "smart_datetime_formatting"},
    {"update_smart_paths_setting", "smartPathsAndCallouts", &AppSettings::smart_paths_and_callouts, "Updated smart paths and callouts setting", "smart_paths_and_callouts"},
    {"update_smart_directives_setting", "smartToneAndDirectives", &AppSettings::smart_tone_and_directives, "Updated smart tone and directives setting", "smart_tone_and_directives"},
    {"update_smart_coding_snippets_setting", "smartCodingSnippets", &AppSettings::smart_coding_snippets, "Updated smart coding snippets setting", "smart_coding_snippets"},
    {"update_smart_multilingual_setting", "smartMultilingualMode", &AppSettings::smart_multilingual_mode, "Updated smart multilingual mode setting", "smart_multilingual_mode"},
};
// clang-format on

}  // namespace

std::span<const CommandSpec> settings_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands = [] {
    std::vector<CommandSpec> rows;
    for (const auto group : {settings_preference_commands(), settings_formatting_commands(), settings_list_commands()}) {
      rows.insert(rows.end(), group.begin(), group.end());
    }
    for (auto& row : flag_setter_commands<kFlags>()) rows.push_back(std::move(row));
    return rows;
  }();
  // clang-format on
  return commands;
}

}  // namespace kavel
