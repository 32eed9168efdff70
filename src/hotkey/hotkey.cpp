#include "hotkey/hotkey.h"

#include "core/log.h"

namespace kavel {

// Placeholder until shortcut registration is built: nothing is registered yet.
void reregister_all_shortcuts(SettingsState&) { log_debug("kavel_lib::hotkey", "Shortcut re-registration requested"); }

}  // namespace kavel
