#include "lib/commands.h"

#include <fmt/format.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "cloud_transcribe/commands.h"
#include "core/ipc_args.h"
#include "core/json_reader.h"
#include "history/history.h"
#include "lib/neighbours.h"
#include "platform/shell.h"
#include "profiles/profiles.h"
#include "settings/command.h"
#include "settings/commands.h"
#include "settings/state.h"
#include "transcribe/commands.h"
#include "window/window.h"

namespace kavel {
namespace {

// An operation reads its own JSON arguments (with the core/ipc_args.h readers) and runs; one that
// declares the settings state gets it too (settings/command.h).

// The managed state a command receives (not read from JSON).
enum class StateKind { None, Settings, Auth, Audio };
enum class Exec { Sync, Async };
enum class ArgKind { String, OptString, Bool, OptBool, OptF32, U64, Variant, F32Array, StringArray, Record };

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
  std::span<const std::string_view> variants = {};  // ArgKind::Variant
  std::string_view record = {};                     // ArgKind::Record: its record name
};

struct CommandRow {
  std::string_view name;
  StateKind state;
  Exec exec;
  std::vector<ArgSpec> args;   // in reading order
  PlainCommand run = nullptr;  // both null: the owning module is not linked in yet
  SettingsCommand run_with_settings = nullptr;
};

constexpr PlainCommand kNotBuilt = nullptr;
constexpr std::size_t kShortestName = 8;
constexpr std::size_t kLongestName = 41;

constexpr std::string_view kDictationModes[] = {"hold_to_talk", "toggle"};
constexpr std::string_view kInjectionMethods[] = {"clipboard", "type_keys"};

CommandResult null_reply(const std::expected<void, std::string>& done) {
  if (!done) return std::unexpected(done.error());
  return CommandReply();
}

CommandResult cmd_show_settings(const IpcArgs&) { return null_reply(show_settings()); }
CommandResult cmd_hide_settings(const IpcArgs&) { return null_reply(hide_settings()); }
CommandResult cmd_show_overlay(const IpcArgs&) { return null_reply(show_overlay()); }
CommandResult cmd_hide_overlay(const IpcArgs&) { return null_reply(hide_overlay()); }

const std::vector<CommandRow>& command_table() {
  // One row per command, in the order the front end's command list gives them.
  // clang-format off
  static const std::vector<CommandRow> table{
      // Windows.
      {"show_settings", StateKind::None, Exec::Sync, {}, cmd_show_settings},
      {"hide_settings", StateKind::None, Exec::Sync, {}, cmd_hide_settings},
      {"show_overlay", StateKind::None, Exec::Sync, {}, cmd_show_overlay},
      {"hide_overlay", StateKind::None, Exec::Sync, {}, cmd_hide_overlay},
      // Settings, profiles and history.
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
      {"update_punctuation_density_setting", StateKind::Settings, Exec::Sync, {{"punctuationDensity", ArgKind::String}}, nullptr, cmd_update_punctuation_density_setting},
      {"update_smart_url_email_formatting_setting", StateKind::Settings, Exec::Sync, {{"smartUrlEmailFormatting", ArgKind::Bool}}, nullptr, cmd_update_smart_url_email_formatting_setting},
      {"update_smart_enclosures_setting", StateKind::Settings, Exec::Sync, {{"smartEnclosuresEnabled", ArgKind::Bool}}, nullptr, cmd_update_smart_enclosures_setting},
      {"update_smart_casing_setting", StateKind::Settings, Exec::Sync, {{"smartCasingFormatting", ArgKind::Bool}}, nullptr, cmd_update_smart_casing_setting},
      {"update_smart_table_setting", StateKind::Settings, Exec::Sync, {{"smartTableFormatting", ArgKind::Bool}}, nullptr, cmd_update_smart_table_setting},
      {"update_smart_datetime_setting", StateKind::Settings, Exec::Sync, {{"smartDatetimeFormatting", ArgKind::Bool}}, nullptr, cmd_update_smart_datetime_setting},
      {"update_smart_paths_setting", StateKind::Settings, Exec::Sync, {{"smartPathsAndCallouts", ArgKind::Bool}}, nullptr, cmd_update_smart_paths_setting},
      {"update_smart_directives_setting", StateKind::Settings, Exec::Sync, {{"smartToneAndDirectives", ArgKind::Bool}}, nullptr, cmd_update_smart_directives_setting},
      {"update_smart_coding_snippets_setting", StateKind::Settings, Exec::Sync, {{"smartCodingSnippets", ArgKind::Bool}}, nullptr, cmd_update_smart_coding_snippets_setting},
      {"update_smart_multilingual_setting", StateKind::Settings, Exec::Sync, {{"smartMultilingualMode", ArgKind::Bool}}, nullptr, cmd_update_smart_multilingual_setting},
      {"get_history", StateKind::None, Exec::Sync, {}, cmd_get_history},
      {"clear_history", StateKind::None, Exec::Sync, {}, cmd_clear_history},
      {"delete_history_entry", StateKind::None, Exec::Sync, {{"id", ArgKind::String}}, cmd_delete_history_entry},
      {"add_dictionary_entry", StateKind::Settings, Exec::Sync, {{"from", ArgKind::String}, {"to", ArgKind::String}}, nullptr, cmd_add_dictionary_entry},
      {"update_dictionary_entry", StateKind::Settings, Exec::Sync, {{"id", ArgKind::String}, {"from", ArgKind::String}, {"to", ArgKind::String}}, nullptr, cmd_update_dictionary_entry},
      {"delete_dictionary_entry", StateKind::Settings, Exec::Sync, {{"id", ArgKind::String}}, nullptr, cmd_delete_dictionary_entry},
      {"add_snippet_entry", StateKind::Settings, Exec::Sync, {{"trigger", ArgKind::String}, {"replacement", ArgKind::String}}, nullptr, cmd_add_snippet_entry},
      {"update_snippet_entry", StateKind::Settings, Exec::Sync, {{"id", ArgKind::String}, {"trigger", ArgKind::String}, {"replacement", ArgKind::String}}, nullptr, cmd_update_snippet_entry},
      {"delete_snippet_entry", StateKind::Settings, Exec::Sync, {{"id", ArgKind::String}}, nullptr, cmd_delete_snippet_entry},
      {"get_focused_app", StateKind::None, Exec::Sync, {}, cmd_get_focused_app},
      {"get_focused_window_title_cmd", StateKind::None, Exec::Sync, {}, cmd_get_focused_window_title_cmd},
      {"save_app_profile", StateKind::Settings, Exec::Sync, {{"profile", ArgKind::Record, {}, "AppProfile"}}, nullptr, cmd_save_app_profile},
      {"delete_app_profile", StateKind::Settings, Exec::Sync, {{"id", ArgKind::String}}, nullptr, cmd_delete_app_profile},
      {"save_cleanup_profile", StateKind::Settings, Exec::Sync, {{"profile", ArgKind::Record, {}, "CleanupProfile"}}, nullptr, cmd_save_cleanup_profile},
      {"delete_cleanup_profile", StateKind::Settings, Exec::Sync, {{"id", ArgKind::String}}, nullptr, cmd_delete_cleanup_profile},
      {"set_active_cleanup_profile", StateKind::Settings, Exec::Sync, {{"profileId", ArgKind::OptString}}, nullptr, cmd_set_active_cleanup_profile},
      // ---- Commands of modules not linked in yet --------------------------------------------------
      // Dictation capture.
      {"cancel_dictation", StateKind::None, Exec::Sync, {}, kNotBuilt},
      {"list_input_devices", StateKind::Audio, Exec::Sync, {}, kNotBuilt},
      {"start_recording", StateKind::Audio, Exec::Sync, {{"deviceName", ArgKind::OptString}, {"autoStop", ArgKind::OptBool}}, kNotBuilt},
      {"stop_recording", StateKind::Audio, Exec::Sync, {}, kNotBuilt},
      {"save_last_recording", StateKind::Audio, Exec::Sync, {{"path", ArgKind::OptString}}, kNotBuilt},
      {"update_hotkey", StateKind::Settings, Exec::Sync, {{"newHotkey", ArgKind::String}}, kNotBuilt},
      // Transcription and language-model engines.
      {"trigger_transcribe_audio", StateKind::None, Exec::Sync, {{"samples", ArgKind::F32Array}, {"modelName", ArgKind::OptString}}, cmd_trigger_transcribe_audio},
      {"get_process_memory", StateKind::None, Exec::Sync, {}, cmd_get_process_memory},
      {"unload_model", StateKind::None, Exec::Sync, {}, cmd_unload_model},
      {"update_idle_timeout", StateKind::None, Exec::Sync, {{"seconds", ArgKind::U64}}, cmd_update_idle_timeout},
      {"trim_working_set", StateKind::None, Exec::Sync, {}, cmd_trim_working_set},
      {"get_llm_status", StateKind::None, Exec::Sync, {{"modelName", ArgKind::OptString}}, kNotBuilt},
      {"unload_llm", StateKind::None, Exec::Sync, {}, kNotBuilt},
      {"store_cloud_api_key", StateKind::None, Exec::Sync, {{"provider", ArgKind::String}, {"apiKey", ArgKind::String}}, cmd_store_cloud_api_key},
      {"delete_cloud_api_key", StateKind::None, Exec::Sync, {{"provider", ArgKind::String}}, cmd_delete_cloud_api_key},
      {"has_cloud_api_key", StateKind::None, Exec::Sync, {{"provider", ArgKind::String}}, cmd_has_cloud_api_key},
      {"list_cloud_engines", StateKind::None, Exec::Sync, {}, cmd_list_cloud_engines},
      {"validate_cloud_api_key", StateKind::None, Exec::Sync, {{"provider", ArgKind::String}, {"apiKey", ArgKind::String}}, cmd_validate_cloud_api_key},
      // Models and file transcription.
      {"list_available_models", StateKind::None, Exec::Sync, {}, kNotBuilt},
      {"start_model_download", StateKind::None, Exec::Sync, {{"modelId", ArgKind::String}}, kNotBuilt},
      {"pause_model_download", StateKind::None, Exec::Sync, {{"modelId", ArgKind::String}}, kNotBuilt},
      {"cancel_model_download", StateKind::None, Exec::Sync, {{"modelId", ArgKind::String}}, kNotBuilt},
      {"delete_model", StateKind::None, Exec::Sync, {{"modelId", ArgKind::String}}, kNotBuilt},
      {"queue_audio_files", StateKind::None, Exec::Sync, {{"filePaths", ArgKind::StringArray}}, kNotBuilt},
      {"get_audio_file_jobs", StateKind::None, Exec::Sync, {}, kNotBuilt},
      {"cancel_audio_file_job", StateKind::None, Exec::Sync, {{"fileId", ArgKind::String}}, kNotBuilt},
      {"clear_completed_file_jobs", StateKind::None, Exec::Sync, {}, kNotBuilt},
      {"delete_audio_file_job", StateKind::None, Exec::Sync, {{"fileId", ArgKind::String}}, kNotBuilt},
      // Account and sign-in.
      {"start_sign_in", StateKind::Auth, Exec::Sync, {}, kNotBuilt},
      {"cancel_sign_in", StateKind::Auth, Exec::Sync, {}, kNotBuilt},
      {"get_auth_state", StateKind::Auth, Exec::Sync, {}, kNotBuilt},
      {"get_auth_status", StateKind::Auth, Exec::Sync, {}, kNotBuilt},
      {"start_desktop_auth", StateKind::Auth, Exec::Sync, {{"provider", ArgKind::OptString}, {"mode", ArgKind::OptString}}, kNotBuilt},
      {"open_external_url", StateKind::None, Exec::Sync, {{"url", ArgKind::String}}, kNotBuilt},
      {"handle_deep_link", StateKind::None, Exec::Async, {{"url", ArgKind::String}}, kNotBuilt},
      {"store_auth_tokens", StateKind::None, Exec::Async, {{"idToken", ArgKind::String}, {"refreshToken", ArgKind::String}, {"uid", ArgKind::OptString}, {"email", ArgKind::OptString}, {"photoUrl", ArgKind::OptString}}, kNotBuilt},
      {"sign_out", StateKind::Auth, Exec::Sync, {}, kNotBuilt},
      // MCP server.
      {"get_mcp_server_info", StateKind::None, Exec::Sync, {}, kNotBuilt},
      {"toggle_mcp_server", StateKind::None, Exec::Sync, {{"enabled", ArgKind::Bool}}, kNotBuilt},
      {"regenerate_mcp_token_cmd", StateKind::None, Exec::Sync, {}, kNotBuilt},
  };
  // clang-format on
  return table;
}

const std::unordered_map<std::string_view, const CommandRow*>& command_index() {
  static const auto index = [] {
    std::unordered_map<std::string_view, const CommandRow*> by_name;
    for (const auto& row : command_table()) by_name.emplace(row.name, &row);
    return by_name;
  }();
  return index;
}

template <class T>
JsonStatus status_of(const JsonResult<T>& read) {
  if (!read) return std::unexpected(read.error());
  return {};
}

// Reads one declared argument and drops the value: checks the call of a command whose module is
// not linked in, so that a bad call is told what is wrong with it first.
JsonStatus check_argument(const IpcArgs& args, const ArgSpec& spec) {
  switch (spec.kind) {
    case ArgKind::String: return status_of(ipc_string(args, spec.key));
    case ArgKind::OptString: return status_of(ipc_optional_string(args, spec.key));
    case ArgKind::Bool: return status_of(ipc_bool(args, spec.key));
    case ArgKind::OptBool: return status_of(ipc_optional_bool(args, spec.key));
    case ArgKind::OptF32: return status_of(ipc_optional_f32(args, spec.key));
    case ArgKind::U64: return status_of(ipc_u64(args, spec.key));
    case ArgKind::Variant: return status_of(ipc_variant(args, spec.key, spec.variants));
    case ArgKind::F32Array: return status_of(ipc_f32_array(args, spec.key));
    case ArgKind::StringArray: return status_of(ipc_string_array(args, spec.key));
    case ArgKind::Record:
      return status_of(ipc_required(args, spec.key, [&spec](JsonReader& reader) -> JsonResult<bool> {
        if (auto read = read_record(reader, spec.record, {}); !read) return std::unexpected(read.error());
        return true;
      }));
  }
  return {};
}

bool state_registered(StateKind kind) {
  switch (kind) {
    case StateKind::None: return true;
    case StateKind::Settings: return find_settings_state() != nullptr;
    case StateKind::Auth: return auth_state_registered();
    case StateKind::Audio: return audio_state_registered();
  }
  return false;
}

CommandResult answer_not_built(const CommandRow& row, const IpcArgs& args) {
  for (const auto& spec : row.args) {
    if (auto checked = check_argument(args, spec); !checked) return std::unexpected(checked.error());
  }
  return std::unexpected(fmt::format("Command {} is not available in this build yet", row.name));
}

CommandResult run_command(const CommandRow& row, const IpcPayload& payload) {
  const IpcArgs args{row.name, payload};
  if (row.run == kNotBuilt && row.run_with_settings == nullptr) return answer_not_built(row, args);
  if (!state_registered(row.state)) {
    return std::unexpected(fmt::format("state for key `state` of command `{}` is not registered", row.name));
  }
  if (row.run_with_settings != nullptr) return row.run_with_settings(*find_settings_state(), args);
  return row.run(args);
}

platform::IpcReply to_reply(CommandResult result) {
  if (!result) return std::unexpected(nlohmann::ordered_json(std::move(result.error())));
  return std::move(*result);
}

}  // namespace

bool dispatch_invoke(platform::Invocation& call) {
  if (call.command.size() < kShortestName || call.command.size() > kLongestName) return false;
  const auto found = command_index().find(call.command);
  if (found == command_index().end()) return false;
  const CommandRow& row = *found->second;
  if (row.exec == Exec::Sync) {
    call.reply(to_reply(run_command(row, call.payload)));
    return true;
  }
  // Asynchronous: the reply comes from the pool. Shared so that a pool that cannot take the task
  // still answers the call.
  auto taken = std::make_shared<platform::Invocation>(std::move(call));
  if (auto spawned = platform::spawn_async([&row, taken] { taken->reply(to_reply(run_command(row, taken->payload))); });
      !spawned) {
    taken->reply(std::unexpected(nlohmann::ordered_json(spawned.error())));
  }
  return true;
}

std::span<const std::string_view> command_names() {
  static const auto names = [] {
    std::vector<std::string_view> all;
    for (const auto& row : command_table()) all.push_back(row.name);
    return all;
  }();
  return names;
}

}  // namespace kavel
