#pragma once
// Shortcut registration inside the module: the primary shortcut's keys for the keyboard hook, who
// owns the primary shortcut, and the registry of combinations held with the service.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/command.h"
#include "core/locks.h"
#include "hotkey/internal/shortcut_text.h"
#include "platform/global_shortcuts.h"
#include "settings/settings.h"

namespace kavel {

// HOOK_COMBO: the primary shortcut's codes, read by the hook on every key event.
PoisonableSharedMutex<ComboCodes>& hook_combo_slot();
// PLUGIN_OWNS_PRIMARY: the service holds the primary shortcut; the hook ignores its presses.
extern std::atomic<bool> PLUGIN_OWNS_PRIMARY;

// Who wants a combination: "primary", "transform" or "profile:<id>".
inline constexpr std::string_view kPrimaryRole = "primary";
inline constexpr std::string_view kTransformRole = "transform";
std::string profile_role(std::string_view profile_id);

// Gives `role` the combination (none: no combination) and takes it from any other. A combination
// is registered with the service when its first role arrives and unregistered when its last role
// leaves; the error is the service's refusal (the role then holds nothing).
std::expected<void, std::string> assign_shortcut_role(std::string_view role, std::optional<platform::Shortcut> shortcut);

// While a shortcut is being recorded, Kavel's own shortcuts must neither fire nor keep their keys
// from the page: pausing gives every combination back to the system and makes the hook and the
// session thread ignore presses (releases still end a hold-to-talk session); resuming registers
// them again, but only once no key of Kavel's combinations is held (the recorder ends on a
// key-down, and a combination taken back under held keys fires at their first repeat): until
// then RESUME_WHEN_RELEASED is set, and the hook calls resume_after_keys_released on each key
// release. Neither touches `is_paused` or the settings; both are idempotent.
extern std::atomic<bool> SHORTCUTS_PAUSED;
extern std::atomic<bool> RESUME_WHEN_RELEASED;
void pause_shortcut_handling();
void resume_shortcut_handling();
void resume_after_keys_released();

// Forgets every combination held and the primary shortcut's keys, without calling the service:
// for tests, after the platform double was reset.
void forget_registered_shortcuts();

// The service's parse of a stored shortcut text after normalize_shortcut.
std::expected<platform::Shortcut, std::string> service_shortcut(std::string_view text);

// IPC command update_hotkey (newHotkey): validates, registers and saves the primary shortcut.
inline constexpr ArgSpec kUpdateHotkeyArgs[] = {{"newHotkey", ArgKind::String}};
CommandResult update_hotkey(SettingsState& state, const CommandArgs& args);

}  // namespace kavel
