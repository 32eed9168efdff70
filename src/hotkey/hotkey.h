#pragma once
// Global shortcuts of dictation capture.
#include "settings/state.h"

namespace kavel {

// Registers again the primary shortcut, the shortcut of every enabled cleanup profile whose
// hotkey is not blank, and the transform-selection shortcut, from the current settings. Takes
// the settings lock itself, so callers must not hold it. Failures are logged here.
void reregister_all_shortcuts(SettingsState& state);

}  // namespace kavel
