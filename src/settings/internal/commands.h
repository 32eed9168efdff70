#pragma once
// The IPC commands that read and change AppSettings: preferences, formatting and overlay
// switches, launch at login, dictionary and snippets. Signatures and binding: core/command.h.
//
// Every changing command follows one procedure: read every argument first (an unreadable one
// ends the command, nothing changed); take the settings lock (poisoned: "Failed to acquire
// settings lock"); change the record and write the command's INFO line (target
// "kavel_lib::settings") under the lock; snapshot and release; run the command's extra step
// outside the lock; save the snapshot; reply with the success value, or with the save's error
// text (the change stays in memory). No command emits an event.
#include <span>

#include "core/command.h"
#include "settings/internal/state.h"

namespace kavel {

// ---- preferences ----
CommandResult cmd_get_settings(SettingsState& state, const IpcArgs& args);
CommandResult cmd_update_dictation_mode(SettingsState& state, const IpcArgs& args);       // mode
CommandResult cmd_update_mic_device(SettingsState& state, const IpcArgs& args);           // deviceName?
CommandResult cmd_update_inference_engine(SettingsState& state, const IpcArgs& args);     // engine
CommandResult cmd_toggle_pause(SettingsState& state, const IpcArgs& args);                // -> new is_paused
CommandResult cmd_update_injection_method(SettingsState& state, const IpcArgs& args);     // method
CommandResult cmd_complete_onboarding(SettingsState& state, const IpcArgs& args);
CommandResult cmd_reset_onboarding(SettingsState& state, const IpcArgs& args);
CommandResult cmd_is_autostart_enabled(const IpcArgs& args);                              // -> bool
CommandResult cmd_set_autostart(SettingsState& state, const IpcArgs& args);               // enabled
CommandResult cmd_update_cleanup_toggles(SettingsState& state, const IpcArgs& args);
CommandResult cmd_update_language(SettingsState& state, const IpcArgs& args);             // language

// ---- formatting and overlay ----
CommandResult cmd_update_overlay_style(SettingsState& state, const IpcArgs& args);        // style
CommandResult cmd_update_overlay_theme(SettingsState& state, const IpcArgs& args);        // theme
CommandResult cmd_update_overlay_show_timer(SettingsState& state, const IpcArgs& args);   // show
CommandResult cmd_update_whisper_mode(SettingsState& state, const IpcArgs& args);         // enabled, sensitivity?
CommandResult cmd_update_transform_settings(SettingsState& state, const IpcArgs& args);
CommandResult cmd_update_developer_settings(SettingsState& state, const IpcArgs& args);
CommandResult cmd_update_translation_settings(SettingsState& state, const IpcArgs& args);
CommandResult cmd_update_punctuation_density_setting(SettingsState& state, const IpcArgs& args);

// ---- dictionary and snippets ----
// New ids are "dict-"/"snip-" and the Unix time in milliseconds, moved on to the next
// millisecond not yet used by an entry of the list, so no two entries share an id.
CommandResult cmd_add_dictionary_entry(SettingsState& state, const IpcArgs& args);     // from, to -> entry
CommandResult cmd_update_dictionary_entry(SettingsState& state, const IpcArgs& args);  // id, from, to
CommandResult cmd_delete_dictionary_entry(SettingsState& state, const IpcArgs& args);  // id
CommandResult cmd_add_snippet_entry(SettingsState& state, const IpcArgs& args);        // trigger, replacement -> entry
CommandResult cmd_update_snippet_entry(SettingsState& state, const IpcArgs& args);     // id, trigger, replacement
CommandResult cmd_delete_snippet_entry(SettingsState& state, const IpcArgs& args);     // id

// ---- one-flag switches ----
// The preferences and formatting switches that read one boolean argument into one field and log
// one line with its new value (update_sound_cues, update_smart_casing_setting, ...) have no
// function of their own: each is one row of the flag table in command_bindings.cpp.

// Every command above and every one-flag switch, by its IPC name.
std::span<const CommandSpec> settings_commands();

}  // namespace kavel
