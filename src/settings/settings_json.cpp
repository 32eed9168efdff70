#include "settings/internal/settings_json.h"

#include <cmath>
#include <vector>

#include "core/json.h"

namespace kavel {
namespace {

using Json = nlohmann::ordered_json;
using P = FieldPresence;

// The one list of AppSettings fields with their JSON names and how a missing key is treated;
// the writer and the reader both walk it, so they cannot disagree on names or order.
template <class Settings, class Visit>
void visit_settings_fields(Settings& s, Visit&& v) {
  v("hotkey", P::Required, s.hotkey);
  v("mode", P::Required, s.mode);
  v("mic_device", P::Optional, s.mic_device);
  v("model_name", P::Required, s.model_name);
  v("inference_engine", P::Defaulted, s.inference_engine);
  v("language", P::Defaulted, s.language);
  v("is_paused", P::Required, s.is_paused);
  v("auto_stop_silence", P::Defaulted, s.auto_stop_silence);
  v("injection_method", P::Defaulted, s.injection_method);
  v("add_trailing_space", P::Defaulted, s.add_trailing_space);
  v("remove_filler_words", P::Defaulted, s.remove_filler_words);
  v("auto_capitalize", P::Defaulted, s.auto_capitalize);
  v("collapse_repeated_words", P::Defaulted, s.collapse_repeated_words);
  v("spoken_commands", P::Defaulted, s.spoken_commands);
  v("custom_dictionary", P::Defaulted, s.custom_dictionary);
  v("snippets", P::Defaulted, s.snippets);
  v("sound_cues", P::Defaulted, s.sound_cues);
  v("history_enabled", P::Defaulted, s.history_enabled);
  v("onboarding_completed", P::Defaulted, s.onboarding_completed);
  v("start_on_boot", P::Defaulted, s.start_on_boot);
  v("gpu_acceleration", P::Defaulted, s.gpu_acceleration);
  v("smart_cleanup_enabled", P::Defaulted, s.smart_cleanup_enabled);
  v("smart_cleanup_tone", P::Defaulted, s.smart_cleanup_tone);
  v("llm_model_name", P::Defaulted, s.llm_model_name);
  v("per_app_profiles_enabled", P::Defaulted, s.per_app_profiles_enabled);
  v("app_profiles", P::Defaulted, s.app_profiles);
  v("sync_history", P::Defaulted, s.sync_history);
  v("vad_threshold", P::Defaulted, s.vad_threshold);
  v("transcription_quality", P::Defaulted, s.transcription_quality);
  v("cleanup_profiles", P::Defaulted, s.cleanup_profiles);
  v("active_profile_id", P::Defaulted, s.active_profile_id);
  v("mcp_server_enabled", P::Defaulted, s.mcp_server_enabled);
  v("mcp_port", P::Defaulted, s.mcp_port);
  v("overlay_style", P::Defaulted, s.overlay_style);
  v("overlay_position", P::Defaulted, s.overlay_position);
  v("overlay_theme", P::Defaulted, s.overlay_theme);
  v("overlay_show_timer", P::Defaulted, s.overlay_show_timer);
  v("whisper_mode", P::Defaulted, s.whisper_mode);
  v("whisper_sensitivity", P::Defaulted, s.whisper_sensitivity);
  v("transform_hotkey", P::Defaulted, s.transform_hotkey);
  v("transform_selection_enabled", P::Defaulted, s.transform_selection_enabled);
  v("self_correction_enabled", P::Defaulted, s.self_correction_enabled);
  v("dev_mode_enabled", P::Defaulted, s.dev_mode_enabled);
  v("dev_mode_auto_detect", P::Defaulted, s.dev_mode_auto_detect);
  v("voice_commands_enabled", P::Defaulted, s.voice_commands_enabled);
  v("auto_list_formatting", P::Defaulted, s.auto_list_formatting);
  v("translation_mode", P::Defaulted, s.translation_mode);
  v("translation_target", P::Defaulted, s.translation_target);
  v("inline_math_enabled", P::Defaulted, s.inline_math_enabled);
  v("media_pause_enabled", P::Defaulted, s.media_pause_enabled);
  v("auto_copy_to_clipboard", P::Defaulted, s.auto_copy_to_clipboard);
  v("numbers_and_units_formatting", P::Defaulted, s.numbers_and_units_formatting);
  v("smart_continuation_casing", P::Defaulted, s.smart_continuation_casing);
  v("smart_question_detection", P::Defaulted, s.smart_question_detection);
  v("markdown_formatting_enabled", P::Defaulted, s.markdown_formatting_enabled);
  v("tech_jargon_formatting", P::Defaulted, s.tech_jargon_formatting);
  v("spoken_emojis_enabled", P::Defaulted, s.spoken_emojis_enabled);
  v("conversational_acronyms_enabled", P::Defaulted, s.conversational_acronyms_enabled);
  v("punctuation_density", P::Defaulted, s.punctuation_density);
  v("smart_url_email_formatting", P::Defaulted, s.smart_url_email_formatting);
  v("smart_enclosures_enabled", P::Defaulted, s.smart_enclosures_enabled);
  v("smart_casing_formatting", P::Defaulted, s.smart_casing_formatting);
  v("smart_table_formatting", P::Defaulted, s.smart_table_formatting);
  v("smart_datetime_formatting", P::Defaulted, s.smart_datetime_formatting);
  v("smart_paths_and_callouts", P::Defaulted, s.smart_paths_and_callouts);
  v("smart_tone_and_directives", P::Defaulted, s.smart_tone_and_directives);
  v("smart_coding_snippets", P::Defaulted, s.smart_coding_snippets);
  v("smart_multilingual_mode", P::Defaulted, s.smart_multilingual_mode);
}

// ---- writing ----

Json value_json(const std::string& text) { return text; }
Json value_json(bool flag) { return flag; }
Json value_json(std::uint16_t number) { return number; }
Json value_json(float number) { return f32_json(number); }
Json value_json(DictationMode mode) { return std::string(json_name(mode)); }
Json value_json(InjectionMethod method) { return std::string(json_name(method)); }
Json value_json(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

template <class Entry>
Json value_json(const std::vector<Entry>& list) {
  Json array = Json::array();
  for (const auto& entry : list) {
    if constexpr (std::is_same_v<Entry, DictionaryEntry>) array.push_back(dictionary_entry_json(entry));
    if constexpr (std::is_same_v<Entry, SnippetEntry>) array.push_back(snippet_entry_json(entry));
    if constexpr (std::is_same_v<Entry, AppProfile>) array.push_back(app_profile_json(entry));
    if constexpr (std::is_same_v<Entry, CleanupProfile>) array.push_back(cleanup_profile_json(entry));
  }
  return array;
}


// NaN or an infinity would be written as null, which the reader refuses for a float field and
// so would make the whole file fall back to the defaults at the next start.
float finite_or(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

// ---- reading ----

auto field_reader(std::string*) { return read_string; }
auto field_reader(std::optional<std::string>*) { return optional_reader(read_string); }
auto field_reader(bool*) { return read_bool; }
auto field_reader(std::optional<bool>*) { return optional_reader(read_bool); }
auto field_reader(float*) { return read_f32; }
auto field_reader(std::uint16_t*) { return read_u16; }
auto field_reader(DictationMode*) { return read_dictation_mode; }
auto field_reader(InjectionMethod*) { return read_injection_method; }
auto field_reader(std::vector<DictionaryEntry>*) { return sequence_reader(read_dictionary_entry); }
auto field_reader(std::vector<SnippetEntry>*) { return sequence_reader(read_snippet_entry); }
auto field_reader(std::vector<AppProfile>*) { return sequence_reader(read_app_profile); }
auto field_reader(std::vector<CleanupProfile>*) { return sequence_reader(read_cleanup_profile); }

template <class T>
RecordField field(std::string_view name, FieldPresence presence, T& target) {
  return {name, presence, assign_from(target, field_reader(&target))};
}


}  // namespace

Json dictionary_entry_json(const DictionaryEntry& entry) {
  Json out = Json::object();
  out["id"] = entry.id;
  out["from"] = entry.from;
  out["to"] = entry.to;
  return out;
}

Json snippet_entry_json(const SnippetEntry& entry) {
  Json out = Json::object();
  out["id"] = entry.id;
  out["trigger"] = entry.trigger;
  out["replacement"] = entry.replacement;
  return out;
}

Json app_profile_json(const AppProfile& profile) {
  Json out = Json::object();
  out["id"] = profile.id;
  out["name"] = profile.name;
  out["exe_pattern"] = profile.exe_pattern;
  out["enabled"] = profile.enabled;
  put_if_present(out, "add_trailing_space", profile.add_trailing_space);
  put_if_present(out, "injection_method", profile.injection_method);
  put_if_present(out, "auto_capitalize", profile.auto_capitalize);
  put_if_present(out, "remove_filler_words", profile.remove_filler_words);
  put_if_present(out, "smart_cleanup_tone", profile.smart_cleanup_tone);
  put_if_present(out, "dev_mode", profile.dev_mode);
  return out;
}

Json cleanup_profile_json(const CleanupProfile& profile) {
  Json out = Json::object();
  out["id"] = profile.id;
  out["name"] = profile.name;
  out["icon"] = profile.icon;
  out["prompt_instructions"] = profile.prompt_instructions;
  put_if_present(out, "hotkey", profile.hotkey);
  out["is_builtin"] = profile.is_builtin;
  out["enabled"] = profile.enabled;
  return out;
}

Json settings_json_value(const AppSettings& settings) {
  AppSettings written = settings;
  written.vad_threshold = finite_or(settings.vad_threshold, kDefaultVadThreshold);
  written.whisper_sensitivity = finite_or(settings.whisper_sensitivity, kDefaultWhisperSensitivity);
  Json out = Json::object();
  visit_settings_fields(written, [&out](std::string_view name, FieldPresence, const auto& value) {
    out[std::string(name)] = value_json(value);
  });
  return out;
}

std::string settings_to_json(const AppSettings& settings) { return to_json_compact(settings_json_value(settings)); }

std::string settings_to_pretty_json(const AppSettings& settings) {
  return to_json_pretty(settings_json_value(settings));
}

JsonResult<DictationMode> read_dictation_mode(JsonReader& reader) {
  auto index = read_variant(reader, kDictationModeNames);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<DictationMode>(*index);
}

JsonResult<InjectionMethod> read_injection_method(JsonReader& reader) {
  auto index = read_variant(reader, kInjectionMethodNames);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<InjectionMethod>(*index);
}

JsonResult<DictionaryEntry> read_dictionary_entry(JsonReader& reader) {
  DictionaryEntry e;
  const RecordField fields[] = {field("id", P::Required, e.id), field("from", P::Required, e.from),
                                field("to", P::Required, e.to)};
  if (auto status = read_record(reader, "DictionaryEntry", fields); !status) return std::unexpected(std::move(status.error()));
  return e;
}

JsonResult<SnippetEntry> read_snippet_entry(JsonReader& reader) {
  SnippetEntry e;
  const RecordField fields[] = {field("id", P::Required, e.id), field("trigger", P::Required, e.trigger),
                                field("replacement", P::Required, e.replacement)};
  if (auto status = read_record(reader, "SnippetEntry", fields); !status) return std::unexpected(std::move(status.error()));
  return e;
}

JsonResult<AppProfile> read_app_profile(JsonReader& reader) {
  AppProfile p;
  const RecordField fields[] = {
      field("id", P::Required, p.id),
      field("name", P::Required, p.name),
      field("exe_pattern", P::Required, p.exe_pattern),
      field("enabled", P::Required, p.enabled),
      field("add_trailing_space", P::Defaulted, p.add_trailing_space),
      field("injection_method", P::Defaulted, p.injection_method),
      field("auto_capitalize", P::Defaulted, p.auto_capitalize),
      field("remove_filler_words", P::Defaulted, p.remove_filler_words),
      field("smart_cleanup_tone", P::Defaulted, p.smart_cleanup_tone),
      field("dev_mode", P::Defaulted, p.dev_mode),
  };
  if (auto status = read_record(reader, "AppProfile", fields); !status) return std::unexpected(std::move(status.error()));
  return p;
}

JsonResult<CleanupProfile> read_cleanup_profile(JsonReader& reader) {
  CleanupProfile p;
  const RecordField fields[] = {
      field("id", P::Required, p.id),
      field("name", P::Required, p.name),
      field("icon", P::Required, p.icon),
      field("prompt_instructions", P::Required, p.prompt_instructions),
      field("hotkey", P::Defaulted, p.hotkey),
      field("is_builtin", P::Required, p.is_builtin),
      field("enabled", P::Required, p.enabled),
  };
  if (auto status = read_record(reader, "CleanupProfile", fields); !status) return std::unexpected(std::move(status.error()));
  return p;
}

JsonResult<AppSettings> read_settings(JsonReader& reader) {
  AppSettings settings;
  std::vector<RecordField> fields;
  fields.reserve(kAppSettingsFieldCount);
  visit_settings_fields(settings, [&fields](std::string_view name, FieldPresence presence, auto& target) {
    fields.push_back(field(name, presence, target));
  });
  if (auto status = read_record(reader, "AppSettings", fields); !status) {
    return std::unexpected(std::move(status.error()));
  }
  return settings;
}

JsonResult<AppSettings> parse_settings(std::string_view text) { return read_json_text(text, read_settings); }

}  // namespace kavel
