#pragma once
// AppSettings: the one preferences record of the application, its two enumerations, the four
// record types of its lists and the built-in content of those lists. Every subsystem reads it;
// it lives in SettingsState (settings/state.h) and in settings.json (settings/persistence.h).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/debug_text.h"

namespace kavel {

enum class DictationMode { HoldToTalk, Toggle };
enum class InjectionMethod { Clipboard, TypeKeys };

// The JSON texts, indexed by the enumerator's value.
inline constexpr std::array<std::string_view, 2> kDictationModeNames{"hold_to_talk", "toggle"};
inline constexpr std::array<std::string_view, 2> kInjectionMethodNames{"clipboard", "type_keys"};

std::string_view json_name(DictationMode mode);
std::string_view json_name(InjectionMethod method);
// The variant names, used in log lines: "HoldToTalk", "TypeKeys".
std::string_view debug_name(DictationMode mode);
std::string_view debug_name(InjectionMethod method);

struct DictionaryEntry {
  std::string id;
  std::string from;  // the phrase as spoken
  std::string to;    // its replacement
  bool operator==(const DictionaryEntry&) const = default;
};

struct SnippetEntry {
  std::string id;
  std::string trigger;
  std::string replacement;  // may hold placeholders such as {date}, {os}, {user}
  bool operator==(const SnippetEntry&) const = default;
};

// Per-application overrides; an absent option means the general preference applies.
struct AppProfile {
  std::string id;
  std::string name;
  std::string exe_pattern;  // matched against the foreground executable's file name
  bool enabled = true;
  std::optional<bool> add_trailing_space;
  std::optional<std::string> injection_method;  // "clipboard" or "type_keys", kept as free text
  std::optional<bool> auto_capitalize;
  std::optional<bool> remove_filler_words;
  std::optional<std::string> smart_cleanup_tone;
  std::optional<bool> dev_mode;
  bool operator==(const AppProfile&) const = default;
};

// A named rewrite instruction for the language model.
struct CleanupProfile {
  std::string id;
  std::string name;
  std::string icon;  // an icon name of the front end's icon set
  std::string prompt_instructions;
  std::optional<std::string> hotkey;  // the profile's own shortcut
  bool is_builtin = false;
  bool enabled = true;
  bool operator==(const CleanupProfile&) const = default;
};

// The cleanup profile whose choice means "no language-model pass".
inline constexpr std::string_view kVerbatimProfileId = "profile-verbatim";

std::vector<DictionaryEntry> default_dictionary();
std::vector<SnippetEntry> default_snippets();
std::vector<AppProfile> default_app_profiles();
std::vector<CleanupProfile> default_cleanup_profiles();

inline constexpr float kDefaultVadThreshold = 0.25f;
inline constexpr float kDefaultWhisperSensitivity = 1.5f;

// The members are in the record's declared order, which is also the order of the JSON keys and
// of the array form the reader accepts. A default-constructed record holds every default.
struct AppSettings {
  std::string hotkey = "Ctrl+Alt+Space";
  DictationMode mode = DictationMode::HoldToTalk;
  std::optional<std::string> mic_device;
  std::string model_name = "ggml-base.en-q5_1.bin";
  std::string inference_engine = "whisper_cpp";
  std::string language = "auto";
  bool is_paused = false;
  bool auto_stop_silence = false;
  InjectionMethod injection_method = InjectionMethod::Clipboard;
  bool add_trailing_space = true;
  bool remove_filler_words = true;
  bool auto_capitalize = true;
  bool collapse_repeated_words = true;
  bool spoken_commands = true;
  std::vector<DictionaryEntry> custom_dictionary = default_dictionary();
  std::vector<SnippetEntry> snippets = default_snippets();
  bool sound_cues = true;
  bool history_enabled = true;
  bool onboarding_completed = false;
  bool start_on_boot = false;
  bool gpu_acceleration = false;
  bool smart_cleanup_enabled = false;
  std::string smart_cleanup_tone = "natural";
  std::string llm_model_name = "qwen2.5-1.5b-instruct-q4_k_m.gguf";
  bool per_app_profiles_enabled = false;
  std::vector<AppProfile> app_profiles = default_app_profiles();
  bool sync_history = false;
  float vad_threshold = kDefaultVadThreshold;
  std::string transcription_quality = "balanced";
  std::vector<CleanupProfile> cleanup_profiles = default_cleanup_profiles();
  std::optional<std::string> active_profile_id;
  bool mcp_server_enabled = true;
  std::uint16_t mcp_port = 8767;
  std::string overlay_style = "dynamic_island";
  std::string overlay_position = "bottom_center";
  std::string overlay_theme = "system";
  bool overlay_show_timer = true;
  bool whisper_mode = true;
  float whisper_sensitivity = kDefaultWhisperSensitivity;
  std::optional<std::string> transform_hotkey = "Ctrl+Alt+T";
  bool transform_selection_enabled = true;
  bool self_correction_enabled = true;
  bool dev_mode_enabled = false;
  bool dev_mode_auto_detect = true;
  bool voice_commands_enabled = true;
  bool auto_list_formatting = true;
  bool translation_mode = false;
  std::string translation_target = "en";
  bool inline_math_enabled = true;
  bool media_pause_enabled = false;
  bool auto_copy_to_clipboard = false;
  bool numbers_and_units_formatting = true;
  bool smart_continuation_casing = true;
  bool smart_question_detection = true;
  bool markdown_formatting_enabled = true;
  bool tech_jargon_formatting = true;
  bool spoken_emojis_enabled = true;
  bool conversational_acronyms_enabled = true;
  std::string punctuation_density = "standard";
  bool smart_url_email_formatting = true;
  bool smart_enclosures_enabled = true;
  bool smart_casing_formatting = true;
  bool smart_table_formatting = true;
  bool smart_datetime_formatting = true;
  bool smart_paths_and_callouts = true;
  bool smart_tone_and_directives = true;
  bool smart_coding_snippets = true;
  bool smart_multilingual_mode = true;

  bool operator==(const AppSettings&) const = default;
};

inline constexpr std::size_t kAppSettingsFieldCount = 68;

AppSettings default_settings();

// A deep copy: the snapshot every reader works on, sharing nothing with its source.
AppSettings clone_settings(const AppSettings& settings);

// Debug texts, as the add commands log them:
// DictionaryEntry { id: "default-dict-1", from: "kavel ai", to: "Kavel" }
std::string debug_text(const DictionaryEntry& entry);
std::string debug_text(const SnippetEntry& entry);

// Some("text") or None.
std::string debug_optional(const std::optional<std::string>& text);

}  // namespace kavel
