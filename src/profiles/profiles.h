#pragma once
// Per-application profiles (chosen by the foreground executable) and cleanup profiles (named
// language-model instructions), with the foreground-window queries and the slot that carries
// the cleanup profile chosen for the dictation in progress.
//
// How to use it: at start-up install the shortcut re-registration with
// set_profile_shortcuts_changed_handler and bind profiles_commands() in the dispatcher. For a
// dictation, the capture puts the chosen cleanup profile in profile_override_slot(); the worker
// reads it and calls clear_profile_override(), and picks the per-application profile with
// find_app_profile(settings.app_profiles, *foreground_exe_name()); the slot's lock makes the
// hand-over between those threads safe. The list commands change AppSettings by the setter
// procedure of settings/commands.h and log with the target "kavel_lib::settings"; the foreground
// commands log with "kavel_lib::profiles".
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/locks.h"
#include "core/command.h"
#include "settings/settings.h"

namespace kavel {

// The file name of the foreground window's process image, case kept ("Code.exe"); none when
// there is no foreground window or the system will not tell.
std::optional<std::string> foreground_exe_name();

// The foreground window's title trimmed of White_Space; none when absent or blank.
std::optional<std::string> foreground_window_title();

// The first enabled profile whose pattern, trimmed and lower-cased, is not empty and equals or
// occurs in the lower-cased executable name; null when none matches. Points into `profiles`.
// Where program names have no extension (platform/foreground.h), a pattern's trailing ".exe" is
// left out of the comparison, and a built-in preset whose pattern is still its default matches
// this system's programs of the same kind (platform::preset_programs) instead.
const AppProfile* find_app_profile(std::span<const AppProfile> profiles, std::string_view exe_name);

// PROFILE_OVERRIDE: the cleanup-profile id chosen by the shortcut that started the dictation in
// progress. Filled by dictation capture, read and emptied by the transcription worker; each
// access holds the lock for one read or one write. Never stored on disk.
PoisonableSharedMutex<std::optional<std::string>>& profile_override_slot();

// Empties the slot; a poisoned slot is left unchanged.
void clear_profile_override();

// IPC commands (shape: core/command.h).
CommandResult cmd_get_focused_app(const IpcArgs& args);               // -> name or null
CommandResult cmd_get_focused_window_title_cmd(const IpcArgs& args);  // -> title or null
// -> {"exe_extension": whether program names end in ".exe", "presets": [{"id", "pattern": the
// preset's default pattern, "name" and "programs": what it stands for here}]}
CommandResult cmd_get_app_profile_presets(const IpcArgs& args);
// profile: an AppProfile (object or array form). Replaces the profile with the same id in its
// place, or appends it.
CommandResult cmd_save_app_profile(SettingsState& state, const IpcArgs& args);
CommandResult cmd_delete_app_profile(SettingsState& state, const IpcArgs& args);  // id
// profile: a CleanupProfile. Save and delete register the shortcuts again after the lock is
// released; delete also clears active_profile_id when it named the deleted profile.
CommandResult cmd_save_cleanup_profile(SettingsState& state, const IpcArgs& args);
CommandResult cmd_delete_cleanup_profile(SettingsState& state, const IpcArgs& args);      // id
CommandResult cmd_set_active_cleanup_profile(SettingsState& state, const IpcArgs& args);  // profileId (text or null)
std::span<const CommandSpec> profiles_commands();

// Runs after a cleanup profile was saved or deleted, outside the settings lock; the shell installs
// the shortcut re-registration here.
void set_profile_shortcuts_changed_handler(std::function<void(SettingsState&)> handler);

}  // namespace kavel
