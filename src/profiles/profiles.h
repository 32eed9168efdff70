#pragma once
// Per-application profiles (chosen by the foreground executable) and cleanup profiles (named
// language-model instructions), with the foreground-window queries and the slot that carries
// the cleanup profile chosen for the dictation in progress.
//
// How to use it: at set-up hand it the shortcut re-registration with init_profiles_app_handle
// and bind profiles_commands() in the dispatcher. For a
// dictation, the capture puts the chosen cleanup profile in profile_override_slot(); the worker
// reads it and calls clear_profile_override(), and picks the per-application profile with
// find_app_profile(settings.app_profiles, *foreground_exe_name()); the slot's lock makes the
// hand-over between those threads safe. The list commands change AppSettings by the setter
// procedure of settings/settings.h and log with the target "kavel_lib::settings"; the foreground
// commands log with "kavel_lib::profiles".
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
// The two above, and: save_app_profile (profile: an AppProfile, object or array form; replaces
// the profile with the same id in its place, or appends it), delete_app_profile (id),
// save_cleanup_profile (profile: a CleanupProfile), delete_cleanup_profile (id),
// set_active_cleanup_profile (profileId, text or null). Saving and deleting a cleanup profile
// register the shortcuts again after the lock is released; a delete also clears
// active_profile_id when it named the deleted profile.
std::span<const CommandSpec> profiles_commands();

// The call up to the shortcut registrar, which lives above this module (it reaches the engines):
// filled once by set-up (the first handle wins), read without a lock. It runs after a cleanup
// profile was saved or deleted, outside the settings lock.
struct ProfilesAppHandle {
  void (*shortcuts_changed)(SettingsState& state) = nullptr;
};
bool init_profiles_app_handle(const ProfilesAppHandle& handle);

}  // namespace kavel
