#include "lib/neighbours.h"

#include <fmt/format.h>

#include "audio/state.h"
#include "hotkey/hotkey.h"
#include "profiles/profiles.h"

namespace kavel {

void register_shared_states() {
  register_audio_state();
  set_session_end_action(end_dictation_session);
  set_profile_shortcuts_changed_handler(reregister_all_shortcuts);
}

void keyboard_hook_thread() {}

}  // namespace kavel
