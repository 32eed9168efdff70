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
#include "settings/settings.h"

namespace kavel {

// ---- preferences (preference_commands.cpp) ----
// get_settings, update_dictation_mode (mode), update_mic_device (deviceName?),
// update_inference_engine (engine), toggle_pause (-> new is_paused), update_injection_method
// (method), complete_onboarding, reset_onboarding, is_autostart_enabled (-> bool), set_autostart
// (enabled), update_cleanup_toggles, update_language (language).
std::span<const CommandSpec> settings_preference_commands();
CommandResult cmd_get_settings(SettingsState& state, const IpcArgs& args);
CommandResult cmd_complete_onboarding(SettingsState& state, const IpcArgs& args);
CommandResult cmd_reset_onboarding(SettingsState& state, const IpcArgs& args);
CommandResult cmd_is_autostart_enabled(const IpcArgs& args);

// ---- formatting and overlay (formatting_commands.cpp) ----
// update_overlay_style (style), update_overlay_theme (theme), update_overlay_show_timer (show),
// update_whisper_mode (enabled, sensitivity?), update_transform_settings,
// update_developer_settings, update_translation_settings, update_punctuation_density_setting.
std::span<const CommandSpec> settings_formatting_commands();

// ---- dictionary and snippets (list_commands.cpp) ----
// add_dictionary_entry (from, to -> entry), update_dictionary_entry (id, from, to),
// delete_dictionary_entry (id), add_snippet_entry (trigger, replacement -> entry),
// update_snippet_entry (id, trigger, replacement), delete_snippet_entry (id). New ids are
// "dict-"/"snip-" and the Unix time in milliseconds, moved on to the next millisecond not yet
// used by an entry of the list, so no two entries share an id.
std::span<const CommandSpec> settings_list_commands();

// ---- one-flag switches ----
// The preferences and formatting switches that read one boolean argument into one field and log
// one line with its new value (update_sound_cues, update_smart_casing_setting, ...) have no
// function of their own: each is one row of the flag table in command_bindings.cpp.

// settings_commands() (settings/settings.h) lists every command above and every one-flag switch;
// cmd_toggle_pause is declared there too (the tray calls it).

}  // namespace kavel
