#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "core/json.h"
#include "settings/settings_fixture.h"
#include "support/command_rows.h"

namespace {

const auto cmd_set_autostart = kavel::test::command_row(kavel::settings_commands(), "set_autostart").run;
const auto cmd_update_language = kavel::test::command_row(kavel::settings_commands(), "update_language").run;
const auto cmd_update_punctuation_density_setting = kavel::test::command_row(kavel::settings_commands(), "update_punctuation_density_setting").run;
const auto cmd_update_whisper_mode = kavel::test::command_row(kavel::settings_commands(), "update_whisper_mode").run;

}  // namespace

namespace kavel {
namespace {

using nlohmann::json;
using test::find_record;

class SettingsCommands : public test::SettingsFixture {};

// ---- every setter: its change, its log line, its saved file ----

struct SetterCase {
  const char* name;
  json args;
  std::function<void(AppSettings&)> change;  // what the command must do to the defaults
  const char* message;                        // its INFO line, or "" for none
  std::vector<LogRecordField> fields;
};

void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.name; }

class Setters : public SettingsCommands, public ::testing::WithParamInterface<SetterCase> {};

TEST_P(Setters, ChangeTheRecordLogAndSave) {
  const auto& c = GetParam();
  LogCapture capture;
  auto reply = call_named(settings_commands(), c.name, c.args);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE(reply->is_null());
  AppSettings expected;
  c.change(expected);
  EXPECT_EQ(current(), expected);
  EXPECT_EQ(saved(), expected);
  if (std::string_view(c.message).empty()) {
    for (const auto& record : capture.records()) {
      if (record.target == kSettingsLogTarget) {
        EXPECT_EQ(record.message, "Successfully saved settings to disk");
      }
    }
    return;
  }
  auto record = find_record(capture, c.message);
  ASSERT_TRUE(record) << c.message;
  EXPECT_EQ(record->level, LogLevel::Info);
  EXPECT_EQ(record->target, kSettingsLogTarget);
  ASSERT_EQ(record->fields.size(), c.fields.size());
  for (std::size_t i = 0; i < c.fields.size(); ++i) {
    EXPECT_EQ(record->fields[i].name, c.fields[i].name);
    EXPECT_EQ(record->fields[i].value, c.fields[i].value) << c.fields[i].name;
  }
}

std::vector<SetterCase> preference_cases() {
  return {
      {"update_dictation_mode", {{"mode", "toggle"}},
       [](AppSettings& s) { s.mode = DictationMode::Toggle; }, "Updated dictation mode", {{"mode", "Toggle"}}},
      {"update_mic_device", {{"deviceName", "USB \"Mic\""}},
       [](AppSettings& s) { s.mic_device = "USB \"Mic\""; }, "Updated audio input device preference",
       {{"mic_device", R"(Some("USB \"Mic\""))"}}},
      {"update_mic_device", {{"deviceName", nullptr}}, [](AppSettings&) {},
       "Updated audio input device preference", {{"mic_device", "None"}}},
      {"update_inference_engine", {{"engine", ""}},
       [](AppSettings& s) { s.inference_engine = ""; }, "Updated inference engine preference",
       {{"inference_engine", ""}}},
      {"update_auto_stop_silence", {{"enabled", true}},
       [](AppSettings& s) { s.auto_stop_silence = true; }, "Updated auto-stop on silence preference",
       {{"auto_stop_silence", "true"}}},
      {"update_injection_method", {{"method", "type_keys"}},
       [](AppSettings& s) { s.injection_method = InjectionMethod::TypeKeys; },
       "Updated text injection method preference", {{"method", "TypeKeys"}}},
      {"update_trailing_space", {{"enabled", false}},
       [](AppSettings& s) { s.add_trailing_space = false; }, "Updated trailing space preference",
       {{"add_trailing_space", "false"}}},
      {"update_sound_cues", {{"enabled", false}}, [](AppSettings& s) { s.sound_cues = false; },
       "Updated sound cues preference", {{"sound_cues", "false"}}},
      {"update_history_enabled", {{"enabled", false}},
       [](AppSettings& s) { s.history_enabled = false; }, "Updated history recording preference",
       {{"history_enabled", "false"}}},
      {"complete_onboarding", json::object(),
       [](AppSettings& s) { s.onboarding_completed = true; }, "Marked onboarding wizard as completed", {}},
      {"reset_onboarding", json::object(), [](AppSettings&) {},
       "Reset onboarding status to re-run walkthrough", {}},
      {"update_cleanup_toggles",
       {{"removeFillerWords", false}, {"autoCapitalize", true}, {"collapseRepeatedWords", false}, {"spokenCommands", false}},
       [](AppSettings& s) {
         s.remove_filler_words = false;
         s.collapse_repeated_words = false;
         s.spoken_commands = false;
       },
       "Updated cleanup rule toggles",
       {{"remove_filler_words", "false"}, {"auto_capitalize", "true"}, {"collapse_repeated_words", "false"},
        {"spoken_commands", "false"}}},
      {"update_language", {{"language", "de"}}, [](AppSettings& s) { s.language = "de"; },
       "Language preference updated", {{"language", "de"}}},
      {"update_per_app_profiles_enabled", {{"enabled", true}},
       [](AppSettings& s) { s.per_app_profiles_enabled = true; }, "Updated per-app profiles master preference",
       {{"per_app_profiles", "true"}}},
      {"update_sync_history", {{"enabled", true}}, [](AppSettings& s) { s.sync_history = true; },
       "Updated sync history preference", {{"sync_history", "true"}}},
  };
}

std::vector<SetterCase> formatting_cases() {
  std::vector<SetterCase> cases = {
      {"update_overlay_style", {{"style", ""}}, [](AppSettings& s) { s.overlay_style = ""; },
       "", {}},
      {"update_overlay_theme", {{"theme", "dark"}}, [](AppSettings& s) { s.overlay_theme = "dark"; },
       "", {}},
      {"update_overlay_show_timer", {{"show", false}},
       [](AppSettings& s) { s.overlay_show_timer = false; }, "", {}},
      {"update_whisper_mode", {{"enabled", false}},
       [](AppSettings& s) { s.whisper_mode = false; }, "", {}},
      {"update_transform_settings",
       {{"transformSelectionEnabled", false}, {"selfCorrectionEnabled", false}},
       [](AppSettings& s) {
         s.transform_selection_enabled = false;
         s.self_correction_enabled = false;
       },
       "Updated selection transform settings",
       {{"transform_selection_enabled", "false"}, {"self_correction_enabled", "false"}}},
      {"update_developer_settings",
       {{"devModeEnabled", false}, {"devModeAutoDetect", false}, {"voiceCommandsEnabled", false}},
       [](AppSettings& s) {
         s.dev_mode_auto_detect = false;
         s.voice_commands_enabled = false;
       },
       "Updated developer & voice command settings",
       {{"dev_mode_enabled", "false"}, {"dev_mode_auto_detect", "false"}, {"voice_commands_enabled", "false"}}},
      {"update_translation_settings",
       {{"translationMode", true}, {"translationTarget", "de"}},
       [](AppSettings& s) {
         s.translation_mode = true;
         s.translation_target = "de";
       },
       "Updated translation settings", {{"translation_mode", "true"}, {"translation_target", "de"}}},
  };
  struct Flag {
    const char* command;
    const char* key;
    bool AppSettings::*field;
    const char* field_name;
    const char* message;
  };
  const Flag flags[] = {
      {"update_auto_list_formatting", "autoListFormatting",
       &AppSettings::auto_list_formatting, "auto_list_formatting", "Updated auto list formatting setting"},
      {"update_inline_math_setting", "inlineMathEnabled",
       &AppSettings::inline_math_enabled, "inline_math_enabled", "Updated inline math solver setting"},
      {"update_media_pause_setting", "mediaPauseEnabled",
       &AppSettings::media_pause_enabled, "media_pause_enabled", "Updated media pause setting"},
      {"update_auto_copy_to_clipboard_setting", "autoCopyToClipboard",
       &AppSettings::auto_copy_to_clipboard, "auto_copy_to_clipboard", "Updated auto-copy to clipboard setting"},
      {"update_numbers_and_units_setting", "numbersAndUnitsFormatting",
       &AppSettings::numbers_and_units_formatting, "numbers_and_units_formatting",
       "Updated numbers and units formatting setting"},
      {"update_smart_continuation_setting", "smartContinuationCasing",
       &AppSettings::smart_continuation_casing, "smart_continuation_casing", "Updated smart continuation casing setting"},
      {"update_smart_question_detection_setting", "smartQuestionDetection",
       &AppSettings::smart_question_detection, "smart_question_detection", "Updated smart question detection setting"},
      {"update_markdown_formatting_setting", "markdownFormattingEnabled",
       &AppSettings::markdown_formatting_enabled, "markdown_formatting_enabled", "Updated markdown formatting setting"},
      {"update_tech_jargon_formatting_setting", "techJargonFormatting",
       &AppSettings::tech_jargon_formatting, "tech_jargon_formatting", "Updated tech jargon formatting setting"},
      {"update_spoken_emojis_setting", "spokenEmojisEnabled",
       &AppSettings::spoken_emojis_enabled, "spoken_emojis_enabled", "Updated spoken emojis setting"},
      {"update_conversational_acronyms_setting",
       "conversationalAcronymsEnabled", &AppSettings::conversational_acronyms_enabled,
       "conversational_acronyms_enabled", "Updated conversational acronyms setting"},
      {"update_smart_url_email_formatting_setting",
       "smartUrlEmailFormatting", &AppSettings::smart_url_email_formatting, "smart_url_email_formatting",
       "Updated smart URL and email formatting setting"},
      {"update_smart_enclosures_setting", "smartEnclosuresEnabled",
       &AppSettings::smart_enclosures_enabled, "smart_enclosures_enabled", "Updated smart enclosures setting"},
      {"update_smart_casing_setting", "smartCasingFormatting",
       &AppSettings::smart_casing_formatting, "smart_casing_formatting", "Updated smart spoken casing setting"},
      {"update_smart_table_setting", "smartTableFormatting",
       &AppSettings::smart_table_formatting, "smart_table_formatting", "Updated smart spoken table setting"},
      {"update_smart_datetime_setting", "smartDatetimeFormatting",
       &AppSettings::smart_datetime_formatting, "smart_datetime_formatting", "Updated smart spoken date and time setting"},
      {"update_smart_paths_setting", "smartPathsAndCallouts",
       &AppSettings::smart_paths_and_callouts, "smart_paths_and_callouts", "Updated smart paths and callouts setting"},
      {"update_smart_directives_setting", "smartToneAndDirectives",
       &AppSettings::smart_tone_and_directives, "smart_tone_and_directives", "Updated smart tone and directives setting"},
      {"update_smart_coding_snippets_setting", "smartCodingSnippets",
       &AppSettings::smart_coding_snippets, "smart_coding_snippets", "Updated smart coding snippets setting"},
      {"update_smart_multilingual_setting", "smartMultilingualMode",
       &AppSettings::smart_multilingual_mode, "smart_multilingual_mode", "Updated smart multilingual mode setting"},
  };
  for (const auto& f : flags) {
    // Every default of these is true except media pause and auto-copy: set the opposite.
    const bool value = !(AppSettings{}.*f.field);
    cases.push_back({f.command, {{f.key, value}}, [f, value](AppSettings& s) { s.*f.field = value; }, f.message,
                     {{f.field_name, value ? "true" : "false"}}});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Preferences, Setters, ::testing::ValuesIn(preference_cases()),
                         [](const auto& param_info) {
                           return std::to_string(param_info.index) + "_" + param_info.param.name;
                         });
INSTANTIATE_TEST_SUITE_P(Formatting, Setters, ::testing::ValuesIn(formatting_cases()),
                         [](const auto& param_info) {
                           return std::to_string(param_info.index) + "_" + param_info.param.name;
                         });

// ---- argument errors: nothing is locked, changed or saved ----

struct ArgumentErrorCase {
  const char* name;
  json args;
  std::string error;
};

void PrintTo(const ArgumentErrorCase& c, std::ostream* os) { *os << c.name; }

class ArgumentErrors : public SettingsCommands, public ::testing::WithParamInterface<ArgumentErrorCase> {};

TEST_P(ArgumentErrors, ChangeNothing) {
  const auto& c = GetParam();
  auto reply = call_named(settings_commands(), c.name, c.args);
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), c.error);
  EXPECT_EQ(current(), default_settings());
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentErrors,
    ::testing::Values(
        ArgumentErrorCase{"update_dictation_mode", {{"mode", "Toggle"}},
                          "invalid args `mode` for command `update_dictation_mode`: unknown variant `Toggle`, expected "
                          "`hold_to_talk` or `toggle`"},
        ArgumentErrorCase{"update_injection_method", {{"method", "paste"}},
                          "invalid args `method` for command `update_injection_method`: unknown variant `paste`, "
                          "expected `clipboard` or `type_keys`"},
        ArgumentErrorCase{"update_sound_cues", json::object(),
                          "invalid args `enabled` for command `update_sound_cues`: command update_sound_cues missing "
                          "required key enabled"},
        ArgumentErrorCase{"update_sound_cues", {{"enabled", nullptr}},
                          "invalid args `enabled` for command `update_sound_cues`: invalid type: null, expected a boolean"},
        ArgumentErrorCase{"update_sound_cues", {{"enabled", 1}},
                          "invalid args `enabled` for command `update_sound_cues`: invalid type: integer `1`, expected "
                          "a boolean"},
        ArgumentErrorCase{"update_cleanup_toggles", {{"removeFillerWords", false}},
                          "invalid args `autoCapitalize` for command `update_cleanup_toggles`: command "
                          "update_cleanup_toggles missing required key autoCapitalize"},
        ArgumentErrorCase{"update_mic_device", {{"deviceName", 5}},
                          "invalid args `deviceName` for command `update_mic_device`: invalid type: integer `5`, "
                          "expected a string"},
        ArgumentErrorCase{"update_whisper_mode", {{"enabled", true}, {"sensitivity", "2"}},
                          "invalid args `sensitivity` for command `update_whisper_mode`: invalid type: string \"2\", "
                          "expected f32"},
        ArgumentErrorCase{"update_whisper_mode", {{"sensitivity", 2}},
                          "invalid args `enabled` for command `update_whisper_mode`: command update_whisper_mode "
                          "missing required key enabled"},
        ArgumentErrorCase{"update_translation_settings", {{"translationMode", true}},
                          "invalid args `translationTarget` for command `update_translation_settings`: command "
                          "update_translation_settings missing required key translationTarget"},
        ArgumentErrorCase{"update_language", json::array({"de"}),
                          "invalid args `language` for command `update_language`: command update_language missing "
                          "required key language"},
        ArgumentErrorCase{"set_autostart", {{"enabled", "yes"}},
                          "invalid args `enabled` for command `set_autostart`: invalid type: string \"yes\", expected "
                          "a boolean"},
        ArgumentErrorCase{"add_dictionary_entry", {{"from", "a"}},
                          "invalid args `to` for command `add_dictionary_entry`: command add_dictionary_entry missing "
                          "required key to"}),
    [](const auto& param_info) { return std::to_string(param_info.index) + "_" + param_info.param.name; });

TEST_F(SettingsCommands, ABytesPayloadIsRefused) {
  const IpcPayload payload{IpcBytes{{1, 2, 3}}};
  auto reply = cmd_update_language(IpcArgs{"update_language", payload});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(),
            "invalid args `language` for command `update_language`: command update_language expected a value for key "
            "language but the IPC call used a bytes payload");
}

// ---- particular rules ----

TEST_F(SettingsCommands, GetSettingsRepliesTheCompactRecord) {
  ASSERT_TRUE(call(cmd_update_language, "update_language", {{"language", "fr"}}));
  auto reply = call(cmd_get_settings, "get_settings");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(to_json_compact(*reply), settings_to_json(current()));
  EXPECT_EQ(reply->begin().key(), "hotkey");
  EXPECT_EQ((*reply)["language"], "fr");
}

TEST_F(SettingsCommands, WhisperSensitivityIsHeldToItsRange) {
  struct Case {
    json sensitivity;
    float stored;
  };
  const Case cases[] = {{5, 3.0f}, {0.2, 1.0f}, {-1, 1.0f}, {2, 2.0f}, {2.25, 2.25f}, {1e300, 3.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sensitivity.dump());
    ASSERT_TRUE(call(cmd_update_whisper_mode, "update_whisper_mode", {{"enabled", true}, {"sensitivity", c.sensitivity}}));
    EXPECT_EQ(current().whisper_sensitivity, c.stored);
  }
  ASSERT_TRUE(call(cmd_update_whisper_mode, "update_whisper_mode", {{"enabled", false}, {"sensitivity", nullptr}}));
  EXPECT_EQ(current().whisper_sensitivity, 2.0f + 1.0f);
  EXPECT_FALSE(current().whisper_mode);
}

TEST_F(SettingsCommands, PunctuationDensityIsMappedBeforeItIsStored) {
  const std::pair<const char*, const char*> cases[] = {
      {"conversational", "conversational"}, {"minimal", "minimal"}, {"Minimal", "standard"},
      {" minimal", "standard"},             {"loose", "standard"},  {"", "standard"},
  };
  for (const auto& [given, stored] : cases) {
    SCOPED_TRACE(given);
    LogCapture capture;
    ASSERT_TRUE(call(cmd_update_punctuation_density_setting, "update_punctuation_density_setting",
                     {{"punctuationDensity", given}}));
    EXPECT_EQ(current().punctuation_density, stored);
    EXPECT_EQ(find_record(capture, "Updated punctuation density setting")->field("punctuation_density"), stored);
  }
}

TEST_F(SettingsCommands, TogglePauseRepliesTheNewValueEvenWhenTheSaveFails) {
  EXPECT_EQ(*call(cmd_toggle_pause, "toggle_pause"), true);
  EXPECT_EQ(saved()->is_paused, true);
  break_config_dir();
  LogCapture capture;
  EXPECT_EQ(*call(cmd_toggle_pause, "toggle_pause"), false);
  EXPECT_FALSE(current().is_paused);
  auto warning = find_record(capture, "Failed to save settings after toggling pause: Failed to resolve app config "
                                      "directory: no roaming folder");
  ASSERT_TRUE(warning);
  EXPECT_EQ(warning->level, LogLevel::Warn);
}

TEST_F(SettingsCommands, AFailedSaveIsReportedAndTheChangeStaysInMemory) {
  break_config_dir();
  auto reply = call_named(settings_commands(), "update_overlay_style", {{"style", "compact"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Failed to resolve app config directory: no roaming folder");
  EXPECT_EQ((*call(cmd_get_settings, "get_settings"))["overlay_style"], "compact");
}

TEST_F(SettingsCommands, CommandsInQuickSuccessionAreBothSaved) {
  ASSERT_TRUE(call(cmd_update_language, "update_language", {{"language", "it"}}));
  ASSERT_TRUE(call_named(settings_commands(), "update_sound_cues", {{"enabled", false}}));
  EXPECT_EQ(saved()->language, "it");
  EXPECT_FALSE(saved()->sound_cues);
}

TEST_F(SettingsCommands, APoisonedLockFailsEveryStateCommand) {
  // One argument object that satisfies every command, so only the lock can refuse.
  json args = {{"mode", "toggle"}, {"engine", "x"}, {"enabled", true}, {"method", "clipboard"},
               {"removeFillerWords", true}, {"autoCapitalize", true}, {"collapseRepeatedWords", true},
               {"spokenCommands", true}, {"modelName", "m.bin"}, {"language", "en"}, {"style", "s"},
               {"position", "p"}, {"theme", "t"}, {"show", true}, {"transformSelectionEnabled", true},
               {"selfCorrectionEnabled", true}, {"devModeEnabled", true}, {"devModeAutoDetect", true},
               {"voiceCommandsEnabled", true}, {"translationMode", true}, {"translationTarget", "en"},
               {"punctuationDensity", "minimal"}, {"from", "a"}, {"to", "b"}, {"id", "x"}, {"trigger", "t"},
               {"replacement", "r"}};
  for (const char* key :
       {"autoListFormatting", "inlineMathEnabled", "mediaPauseEnabled", "autoCopyToClipboard",
        "numbersAndUnitsFormatting", "smartContinuationCasing", "smartQuestionDetection", "markdownFormattingEnabled",
        "techJargonFormatting", "spokenEmojisEnabled", "conversationalAcronymsEnabled", "smartUrlEmailFormatting",
        "smartEnclosuresEnabled", "smartCasingFormatting", "smartTableFormatting", "smartDatetimeFormatting",
        "smartPathsAndCallouts", "smartToneAndDirectives", "smartCodingSnippets", "smartMultilingualMode"}) {
    args[key] = true;
  }
  poison_settings_lock();
  std::size_t checked = 0;
  for (const auto& binding : settings_commands()) {
    if (binding.ready != settings_state_registered) continue;
    SCOPED_TRACE(binding.name);
    auto reply = call(binding.run, binding.name, args);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), kSettingsLockError);
    ++checked;
  }
  EXPECT_EQ(checked, 51u);
  EXPECT_FALSE(std::filesystem::exists(settings_file()));
}

TEST_F(SettingsCommands, LaunchAtLoginFollowsTheService) {
  LogCapture capture;
  ASSERT_TRUE(call(cmd_set_autostart, "set_autostart", {{"enabled", true}}));
  EXPECT_TRUE(platform::fake::launch_at_login_registered());
  EXPECT_TRUE(current().start_on_boot);
  EXPECT_TRUE(saved()->start_on_boot);
  EXPECT_TRUE(find_record(capture, "Enabled Windows launch at startup"));
  EXPECT_EQ(*call(cmd_is_autostart_enabled, "is_autostart_enabled"), true);

  platform::fake::fail_launch_at_login("access denied");
  auto reply = call(cmd_set_autostart, "set_autostart", {{"enabled", false}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Failed to disable autostart: access denied");
  EXPECT_TRUE(current().start_on_boot);
  EXPECT_EQ(call(cmd_is_autostart_enabled, "is_autostart_enabled").error(), "access denied");

  platform::fake::fail_launch_at_login(std::nullopt);
  ASSERT_TRUE(call(cmd_set_autostart, "set_autostart", {{"enabled", false}}));
  EXPECT_FALSE(platform::fake::launch_at_login_registered());
  EXPECT_FALSE(saved()->start_on_boot);
  EXPECT_TRUE(find_record(capture, "Disabled Windows launch at startup"));
}

TEST(SettingsCommandBindings, NameEveryCommandOnce) {
  std::set<std::string_view> names;
  for (const auto& binding : settings_commands()) {
    EXPECT_TRUE(names.insert(binding.name).second) << binding.name;
    EXPECT_NE(binding.run, nullptr) << binding.name;
  }
  EXPECT_EQ(names.size(), 52u);
  EXPECT_TRUE(names.contains("update_smart_multilingual_setting"));
  EXPECT_TRUE(names.contains("is_autostart_enabled"));
}

}  // namespace
}  // namespace kavel
