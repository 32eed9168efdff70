#include "settings/internal/settings_json.h"

#include <cmath>
#include <vector>

#include "core/json.h"
#include "core/json_record.h"

namespace kavel {
namespace {

using Json = nlohmann::ordered_json;
using P = FieldPresence;

// NaN or an infinity would be written as null, which the reader refuses for a float field and
// so would make the whole file fall back to the defaults at the next start.
float finite_or(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

// The one field list of each record, in key order; the reader and the writer below both walk it.

template <>
struct JsonValue<DictationMode> {
  static JsonResult<DictationMode> read(JsonReader& reader) { return read_dictation_mode(reader); }
  static Json write(DictationMode mode) { return std::string(json_name(mode)); }
};

template <>
struct JsonValue<InjectionMethod> {
  static JsonResult<InjectionMethod> read(JsonReader& reader) { return read_injection_method(reader); }
  static Json write(InjectionMethod method) { return std::string(json_name(method)); }
};

template <>
struct JsonRecord<DictionaryEntry> {
  static constexpr std::string_view name = "DictionaryEntry";
  static constexpr AbsentOptional absent = AbsentOptional::Omitted;
  template <class Entry, class Visit>
  static void fields(Entry& e, Visit&& v) {
    v("id", P::Required, e.id);
    v("from", P::Required, e.from);
    v("to", P::Required, e.to);
  }
};

template <>
struct JsonRecord<SnippetEntry> {
  static constexpr std::string_view name = "SnippetEntry";
  static constexpr AbsentOptional absent = AbsentOptional::Omitted;
  template <class Entry, class Visit>
  static void fields(Entry& e, Visit&& v) {
    v("id", P::Required, e.id);
    v("trigger", P::Required, e.trigger);
    v("replacement", P::Required, e.replacement);
  }
};

// The per-application overrides that are absent are left out of the object.
template <>
struct JsonRecord<AppProfile> {
  static constexpr std::string_view name = "AppProfile";
  static constexpr AbsentOptional absent = AbsentOptional::Omitted;
  template <class Profile, class Visit>
  static void fields(Profile& p, Visit&& v) {
    v("id", P::Required, p.id);
    v("name", P::Required, p.name);
    v("exe_pattern", P::Required, p.exe_pattern);
    v("enabled", P::Required, p.enabled);
    v("add_trailing_space", P::Defaulted, p.add_trailing_space);
    v("injection_method", P::Defaulted, p.injection_method);
    v("auto_capitalize", P::Defaulted, p.auto_capitalize);
    v("remove_filler_words", P::Defaulted, p.remove_filler_words);
    v("smart_cleanup_tone", P::Defaulted, p.smart_cleanup_tone);
    v("dev_mode", P::Defaulted, p.dev_mode);
  }
};

template <>
struct JsonRecord<CleanupProfile> {
  static constexpr std::string_view name = "CleanupProfile";
  static constexpr AbsentOptional absent = AbsentOptional::Omitted;
  template <class Profile, class Visit>
  static void fields(Profile& p, Visit&& v) {
    v("id", P::Required, p.id);
    v("name", P::Required, p.name);
    v("icon", P::Required, p.icon);
    v("prompt_instructions", P::Required, p.prompt_instructions);
    v("hotkey", P::Defaulted, p.hotkey);
    v("is_builtin", P::Required, p.is_builtin);
    v("enabled", P::Required, p.enabled);
  }
};

// Every key is written, the optional texts as null.
template <>
struct JsonRecord<AppSettings> {
  static constexpr std::string_view name = "AppSettings";
  static constexpr AbsentOptional absent = AbsentOptional::Null;
  template <class Settings, class Visit>
  static void fields(Settings& s, Visit&& v) {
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
};

Json dictionary_entry_json(const DictionaryEntry& entry) { return json_record(entry); }
Json snippet_entry_json(const SnippetEntry& entry) { return json_record(entry); }

Json settings_json_value(const AppSettings& settings) {
  AppSettings written = settings;
  written.vad_threshold = finite_or(settings.vad_threshold, kDefaultVadThreshold);
  written.whisper_sensitivity = finite_or(settings.whisper_sensitivity, kDefaultWhisperSensitivity);
  return json_record(written);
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

JsonResult<DictionaryEntry> read_dictionary_entry(JsonReader& reader) { return read_json_record<DictionaryEntry>(reader); }
JsonResult<SnippetEntry> read_snippet_entry(JsonReader& reader) { return read_json_record<SnippetEntry>(reader); }
JsonResult<AppProfile> read_app_profile(JsonReader& reader) { return read_json_record<AppProfile>(reader); }
JsonResult<CleanupProfile> read_cleanup_profile(JsonReader& reader) { return read_json_record<CleanupProfile>(reader); }
JsonResult<AppSettings> read_settings(JsonReader& reader) { return read_json_record<AppSettings>(reader); }

JsonResult<AppSettings> parse_settings(std::string_view text) { return read_json_text(text, read_settings); }

}  // namespace kavel
