#pragma once
// The keyboard hook's procedure (the thread body is keyboard_hook_thread in hotkey/hotkey.h).
#include <atomic>

#include "core/command.h"
#include "platform/keyboard.h"

namespace kavel {

// COMBO_LATCH: the held combination was acted on; cleared when a key of it goes up.
extern std::atomic<bool> COMBO_LATCH;

// Called for every key event of the desktop, on the hook thread.
void on_hook_key_event(const platform::KeyEvent& event);

// IPC command cancel_dictation (no arguments, replies null): the session module's cancel.
CommandResult cmd_cancel_dictation(const IpcArgs& args);

}  // namespace kavel
