#pragma once
// Global shortcuts: their texts, their registration with the service, the refusal of texts
// that would break typing, and the keyboard hook.
//
//   init_hook_app_handle(handle);            // the session module, once it can act on keys
//   register_primary_hotkey(settings.hotkey);
//   spawn_named("kavel-ll-keyboard-hook", keyboard_hook_thread);
//   reregister_all_shortcuts(settings_state);
//
// Shortcut presses arrive from two roads: the global-shortcut service (platform/global_shortcuts.h),
// whose handler the session module installs itself, and the keyboard hook (platform/keyboard.h),
// which takes the primary shortcut when the service cannot and hands its presses to the
// HookAppHandle. Log target "kavel_lib::hotkey".
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "platform/global_shortcuts.h"
#include "settings/settings.h"

namespace kavel {

// Registers again the primary shortcut, the shortcut of every enabled cleanup profile whose
// hotkey is not blank, and the transform-selection shortcut, from the current settings; gives
// back every combination that no role wants any more. Takes the settings lock itself, so callers
// must not hold it. Failures are logged here.
void reregister_all_shortcuts(SettingsState& state);

// What the registry holds a combination for: the transform shortcut, and the cleanup profiles
// whose shortcut it is. What the shortcut handler asks on each press instead of parsing every
// shortcut text again.
struct ShortcutRoles {
  bool transform = false;
  std::vector<std::string> profile_ids;
};
ShortcutRoles shortcut_roles(const platform::Shortcut& shortcut);

// Validates the primary shortcut, hands its keys to the keyboard hook and registers it with the
// service (a combination the service cannot take is left to the hook: still success). Emits
// "hotkey-conflict" with null. Fails only when the text is not a valid shortcut. Callers must not
// hold the settings lock.
std::expected<void, std::string> register_primary_hotkey(std::string_view hotkey);

// HOOK_APP_HANDLE: how the keyboard hook and cancel_dictation reach the dictation session. The
// session module fills it once the application can act on key events; until then the hook acts on
// no press and cancel_dictation does nothing. Returns whether this call filled it.
struct HookAppHandle {
  void (*combo_pressed)() = nullptr;          // the whole primary combination went down (once per press)
  void (*combo_released)() = nullptr;         // a key of it went up
  bool (*hold_session_running)() = nullptr;   // a hold-to-talk session runs (a release must end it)
  void (*hook_starting)() = nullptr;          // the hook thread begins
  void (*cancel_session)() = nullptr;         // cancel_dictation
};
bool init_hook_app_handle(const HookAppHandle& handle);
// While a shortcut is being recorded (pause_shortcuts), presses are the recorder's: the session
// thread drops a press queued before the pause.
bool shortcut_handling_paused();
bool hook_app_handle_ready();
const HookAppHandle* hook_app_handle();

// Body of "kavel-ll-keyboard-hook": installs the hook and runs it for the life of the process;
// returns at once (after a WARN) when it cannot be installed.
void keyboard_hook_thread();

// The shortcut commands (core/command.h): update_transform_hotkey (hotkey? -> null),
// update_hotkey (newHotkey -> null or error), cancel_dictation (-> null).
std::span<const CommandSpec> hotkey_commands();

}  // namespace kavel
