#pragma once
// The settings module: the application's one preferences record (AppSettings), the state that
// holds it for the running process, settings.json on disk, and the setter commands the windows
// call. Model folders are model_paths/model_paths.h; secrets are secrets/secrets.h.
//
// How to use it:
//   - At start-up the application loads settings.json once (`load_settings`) into the
//     process-wide SettingsState and registers it (`register_settings_state`).
//   - Readers copy the record (`settings_snapshot_or_none(find_settings_state())`) and never hold
//     the lock while working.
//   - Commands change the record through `change_and_save` (or a declared setter table), which
//     saves settings.json through a temporary file and a rename and tells the windows with
//     "settings-updated"; code outside a command uses `change_settings_and_notify`.
// Every call may come from any thread; the state's own lock orders them. Log target
// "kavel_lib::settings".
#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/command.h"
#include "core/debug_text.h"
#include "core/json_reader.h"
#include "core/locks.h"
#include "core/model_name.h"

namespace kavel {

// ==== The preferences record ====
// AppSettings: the one preferences record of the application, its two enumerations, the four
// record types of its lists and the built-in content of those lists. Every subsystem reads it;
// it lives in SettingsState and in settings.json (both below).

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
  std::string model_name = std::string(kDefaultModelFileName);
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

// ==== The process-wide state ====
// SettingsState: the one live AppSettings of the process behind one lock, and the discipline
// every writer follows: change under the lock, take a snapshot, release, save the snapshot.
//
// The lock is exclusive and not re-entrant. A holder that fails (an exception leaves its scope)
// poisons it for the rest of the process; commands then answer kSettingsLockError.

inline constexpr std::string_view kSettingsLockError = "Failed to acquire settings lock";
inline constexpr std::string_view kSettingsLogTarget = "kavel_lib::settings";

struct SettingsState {
  explicit SettingsState(AppSettings initial = default_settings()) : settings(std::move(initial)) {}
  PoisonableMutex<AppSettings> settings;
};

// A copy taken under the lock. Snapshots are stamped in the order they were taken, so a save
// can tell an older copy from a newer one (save_settings never lets an older one overwrite a
// newer one).
struct SettingsSnapshot {
  AppSettings settings;
  std::uint64_t revision = 0;
};

// Copies `guarded`, the value inside the lock; call it while holding the lock. Every change of
// the record is taken as a snapshot, so the handle's `changed` below sees each one.
SettingsSnapshot take_snapshot(const AppSettings& guarded);

// The call up to the modules that follow the record (the tray's pause item follows `is_paused`):
// filled once by set-up (the first handle wins), read without a lock. `changed` gets the record
// whenever a snapshot of a change is taken, in the order of the changes. It runs while the
// settings lock is held: it must return quickly and never take that lock.
struct SettingsAppHandle {
  void (*changed)(const AppSettings& settings) = nullptr;
};
bool init_settings_app_handle(const SettingsAppHandle& handle);

// A stamp newer than every snapshot taken so far (for records saved outside the state).
std::uint64_t next_settings_revision();

// The process-wide slot. The set-up hook registers the loaded record once; until then lookups
// find nothing. A second registration is ignored and returns the first state.
SettingsState& register_settings_state(AppSettings initial);
SettingsState* find_settings_state();

// A copy of the current record, or nullopt when the state is missing or its lock poisoned.
std::optional<AppSettings> settings_snapshot_or_none(SettingsState* state);

// The locked part of the setter procedure: takes the lock (poisoned: kSettingsLockError, nothing
// changes), applies `change` to the record in place (it also writes the command's log line),
// takes the snapshot and releases the lock. `change` returns void, or std::expected<void,
// std::string> to refuse with a text, in which case no snapshot is taken.
template <class Change>
std::expected<SettingsSnapshot, std::string> change_settings(SettingsState& state, Change&& change) {
  auto guard = state.settings.lock();
  if (!guard) return std::unexpected(std::string(kSettingsLockError));
  AppSettings& settings = **guard;
  if constexpr (std::is_void_v<std::invoke_result_t<Change&, AppSettings&>>) {
    change(settings);
  } else {
    if (auto changed = change(settings); !changed) return std::unexpected(std::move(changed.error()));
  }
  return take_snapshot(settings);
}

// ==== settings.json on disk ====
// Where it lies, how a record is saved, and the start-up load.
// Log events use the target "kavel_lib::settings".

// The application configuration folder joined with "settings.json"; the folder is created with
// its parents when missing. Errors: "Failed to resolve app config directory: {e}",
// "Failed to create app config directory: {e}".
std::expected<std::filesystem::path, std::string> settings_path();

// Writes the snapshot to settings.json in the pretty layout, whole, through a temporary file and
// a rename. Saves are serialised, and a snapshot older than one already written is not written
// again (the file already holds its changes). Error: "Failed to write settings to {path}: {e}"
// or the text of settings_path. On success logs INFO "Successfully saved settings to disk".
std::expected<void, std::string> save_settings(const SettingsSnapshot& snapshot);
// A record that did not come from the state (the set-up hook's first saves) counts as newest.
std::expected<void, std::string> save_settings(const AppSettings& settings);

// The settings changes of the transcription worker's voice commands (pause, resume, switch
// language): change, save and emit "settings-updated" all while holding the lock, so the file and
// the front end follow the changes in the order they were made. A missing state or a poisoned
// lock changes nothing; failures of the save and of the emit are ignored.
void change_settings_and_notify(SettingsState* state, const std::function<void(AppSettings&)>& change);

// The start-up load: the record in settings.json, or the defaults. Never fails. A missing file
// is created with the defaults; a file that exists but cannot be read or parsed is moved aside
// (settings.unreadable-<ms>.json) before anything can overwrite it, and the defaults are used.
AppSettings load_settings();

// ==== The event to the windows ====
// The settings module's event to the front end, sent to every web view through the shell.

// "settings-updated" with the compact JSON of the record (the get_settings reply, byte for byte).
std::expected<void, std::string> emit_settings_updated(AppSettings settings);

// ==== Commands that change the settings ====
// Building blocks of the setter commands, shared by every module that declares commands which
// change AppSettings (settings, profiles, transcribe, hotkey, window, llm).

// A settings command works on the registered state: its body takes the state, and its table row
// holds with_settings<body> (or with_args<Specs, body> for a body that takes its declared
// arguments) and the readiness check settings_state_registered, so the dispatcher runs it only
// once the state is there:
//     {"toggle_pause", settings_state_registered, Exec::Sync, with_settings<cmd_toggle_pause>},
using SettingsCommand = CommandResult (*)(SettingsState& state, const IpcArgs& args);
using SettingsBody = CommandResult (*)(SettingsState& state, const CommandArgs& args);

bool settings_state_registered();

CommandResult run_with_args(std::span<const ArgSpec> specs, SettingsState& state, const IpcArgs& args,
                            SettingsBody body);

template <SettingsCommand Command>
CommandResult with_settings(const IpcArgs& args) {
  return Command(*find_settings_state(), args);
}
template <const auto& Specs, SettingsBody Body>
CommandResult with_args(const IpcArgs& args) {
  return run_with_args(Specs, *find_settings_state(), args, Body);
}

// Saves the snapshot and answers `reply`, or the save's error text.
CommandResult save_and_reply(const SettingsSnapshot& snapshot, CommandReply reply = nullptr);

// The procedure of a changing command once its arguments are read: `change` under the lock
// (see change_settings), then `after` outside it (a step that may take the lock itself), then
// the save; replies null or the first error text.
template <class Change, class After>
CommandResult change_and_save(SettingsState& state, Change&& change, After&& after) {
  auto snapshot = change_settings(state, std::forward<Change>(change));
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  after();
  return save_and_reply(*snapshot);
}

template <class Change>
CommandResult change_and_save(SettingsState& state, Change&& change) {
  return change_and_save(state, std::forward<Change>(change), [] {});
}

// A command that takes one flag argument, stores it in one boolean field, logs one line whose
// one field carries the new value and, when set, runs `after_change` outside the lock before
// the save.
struct FlagSetter {
  std::string_view command;
  std::string_view key;
  bool AppSettings::*field;
  std::string_view message;
  std::string_view log_field;
  void (*after_change)() = nullptr;
};
CommandResult set_flag(SettingsState& state, bool value, const FlagSetter& setter);

template <const auto& Setters, std::size_t Index>
inline constexpr ArgSpec kFlagSetterArgs[] = {{Setters[Index].key, ArgKind::Bool}};

template <const auto& Setters, std::size_t Index>
CommandResult run_flag_setter(SettingsState& state, const IpcArgs& args) {
  return run_with_args(kFlagSetterArgs<Setters, Index>, state, args, [](SettingsState& s, const CommandArgs& values) {
    return set_flag(s, values.flag(Setters[Index].key), Setters[Index]);
  });
}

// The command rows of a table of flag setters (a constexpr array of FlagSetter with static
// storage), in the table's order.
template <const auto& Setters>
std::vector<CommandSpec> flag_setter_commands() {
  return []<std::size_t... Index>(std::index_sequence<Index...>) {
    return std::vector<CommandSpec>{
        CommandSpec{Setters[Index].command, settings_state_registered, Exec::Sync,
                    with_settings<run_flag_setter<Setters, Index>>}...};
  }(std::make_index_sequence<std::size(Setters)>{});
}

// ==== Commands and records read from IPC arguments ====

// Every settings command (the preferences, formatting and list commands and the one-flag
// switches), by its IPC name (core/command.h).
std::span<const CommandSpec> settings_commands();
// toggle_pause: flips is_paused and replies its new value; the tray calls it too.
CommandResult cmd_toggle_pause(SettingsState& state, const IpcArgs& args);

// The strict readers of the two profile records (object and array form), for their commands'
// arguments: check_record<read_app_profile> (core/command.h).
JsonResult<AppProfile> read_app_profile(JsonReader& reader);
JsonResult<CleanupProfile> read_cleanup_profile(JsonReader& reader);

}  // namespace kavel
