#pragma once
// Global shortcuts of dictation capture.
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/command.h"
#include "settings/state.h"

namespace kavel {

// Registers again the primary shortcut, the shortcut of every enabled cleanup profile whose
// hotkey is not blank, and the transform-selection shortcut, from the current settings. Takes
// the settings lock itself, so callers must not hold it. Failures are logged here.
void reregister_all_shortcuts(SettingsState& state);

// Registers the primary dictation shortcut. Callers must not hold the settings lock: the
// shortcut's handler takes it. Shortcut registration is not built yet; until it is, the call
// goes to a replaceable registrar whose default reports that global shortcuts are unavailable.
std::expected<void, std::string> register_primary_hotkey(std::string_view hotkey);

using PrimaryHotkeyRegistrar = std::function<std::expected<void, std::string>(std::string_view hotkey)>;
// Replaces the registrar; an empty one restores the default.
void set_primary_hotkey_registrar(PrimaryHotkeyRegistrar registrar);

// The shortcut commands: update_transform_hotkey (hotkey? -> null; stores the shortcut, then
// registers every shortcut again). Shape: core/command.h.
std::span<const CommandSpec> hotkey_commands();

// Ends a running dictation session the way a release of the shortcut ends it; does nothing when
// none runs. The rest of the session end is in hotkey/session_end.h.
void end_dictation_session();

}  // namespace kavel
