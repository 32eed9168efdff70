#pragma once
// The keyboard hook's procedure (the thread body is keyboard_hook_thread in hotkey/hotkey.h).
#include <atomic>

#include "platform/keyboard.h"

namespace kavel {

// COMBO_LATCH: the held combination was acted on; cleared when a key of it goes up.
extern std::atomic<bool> COMBO_LATCH;

// Called for every key event of the desktop, on the hook thread.
void on_hook_key_event(const platform::KeyEvent& event);

}  // namespace kavel
