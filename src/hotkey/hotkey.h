#pragma once
// Global shortcuts and dictation sessions.
//
//   start_session_control();                 // once at set-up: the thread that runs sessions
//   register_primary_hotkey(settings.hotkey);
//   spawn_named("kavel-ll-keyboard-hook", keyboard_hook_thread);
//   reregister_all_shortcuts(settings_state);
//
// Shortcut presses arrive from two roads: the global-shortcut service (platform/global_shortcuts.h)
// and the keyboard hook (platform/keyboard.h), which takes the primary shortcut when the service
// cannot. Both only queue the press; one thread, "kavel-session-control", starts and ends the
// sessions in order, so a slow start or the tail of an ending recording never holds up either
// road. Log target "kavel_lib::hotkey".
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/command.h"
#include "settings/state.h"

namespace kavel {

// Registers again the primary shortcut, the shortcut of every enabled cleanup profile whose
// hotkey is not blank, and the transform-selection shortcut, from the current settings; gives
// back every combination that no role wants any more. Takes the settings lock itself, so callers
// must not hold it. Failures are logged here.
void reregister_all_shortcuts(SettingsState& state);

// Validates the primary shortcut, hands its keys to the keyboard hook and registers it with the
// service (a combination the service cannot take is left to the hook: still success). Emits
// "hotkey-conflict" with null. Fails only when the text is not a valid shortcut. Callers must not
// hold the settings lock.
std::expected<void, std::string> register_primary_hotkey(std::string_view hotkey);

// Starts "kavel-session-control" and routes the service's shortcut events to it; later calls do
// nothing. The keyboard hook starts it too when it was not started yet.
void start_session_control();

// HOOK_APP_HANDLE: filled once the application can act on key events; until then neither road
// starts a session. Returns whether this call filled it.
bool init_hook_app_handle();
bool hook_app_handle_ready();

// Body of "kavel-ll-keyboard-hook": installs the hook and runs it for the life of the process;
// returns at once (after a WARN) when it cannot be installed.
void keyboard_hook_thread();

// The shortcut commands (core/command.h): update_transform_hotkey (hotkey? -> null),
// update_hotkey (newHotkey -> null or error), cancel_dictation (-> null).
std::span<const CommandSpec> hotkey_commands();

// Ends a running dictation session the way a release of the shortcut ends it; does nothing when
// none runs. The rest of the session end is in hotkey/session_end.h.
void end_dictation_session();

}  // namespace kavel
