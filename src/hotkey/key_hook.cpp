// The keyboard hook's side of the primary shortcut. The hook procedure runs once per key event of
// the whole desktop, so it only matches: it copies the combination (the one lock it takes), asks
// the key table whether the other keys are held, and queues a press of the whole combination or
// the release of one of its keys for the session-control thread. No log, no settings, no
// allocation on the way of an ordinary key.
#include "hotkey/internal/key_hook.h"

#include <atomic>

#include "core/log.h"
#include "hotkey/hotkey.h"
#include "hotkey/internal/registration.h"
#include "platform/key_codes.h"
#include "platform/keyboard.h"

namespace kavel {
namespace {

constexpr std::string_view kTarget = "kavel_lib::hotkey";

void on_installed() { log_info(kTarget, "Installed low-level keyboard hook (WH_KEYBOARD_LL) on background thread"); }

}  // namespace

std::atomic<bool> COMBO_LATCH{false};

void on_hook_key_event(const platform::KeyEvent& event) {
  // Shortcuts whose resume waits for their keys to be up come back at the last release.
  if (!event.down) resume_after_keys_released();
  // Our own pastes and key presses never count; another program's keys are typed for the user.
  if (event.injected) return;
  ComboCodes combo;
  {
    auto guard = hook_combo_slot().read();
    if (!guard) return;
    combo = **guard;
  }
  bool combination_key = false;
  for (std::uint32_t code : combo.view()) combination_key |= platform::key_stands_for(code, event.virtual_key);
  if (!combination_key) return;
  if (!event.down) {
    // A release ends a hold-to-talk session whoever started it; queued also after a press the
    // session thread has not run yet, so the two stay in order.
    const bool was_latched = COMBO_LATCH.exchange(false);
    const HookAppHandle* app = hook_app_handle();
    if (app != nullptr && (was_latched || app->hold_session_running())) app->combo_released();
    return;
  }
  if (PLUGIN_OWNS_PRIMARY.load() || SHORTCUTS_PAUSED.load()) return;
  for (std::uint32_t code : combo.view()) {
    if (!platform::key_stands_for(code, event.virtual_key) && !platform::key_is_down(static_cast<std::uint16_t>(code))) return;
  }
  const HookAppHandle* app = hook_app_handle();
  if (app == nullptr) return;
  // A held combination repeats its last key: one press until a key of it goes up.
  if (COMBO_LATCH.exchange(true)) return;
  app->combo_pressed();
}

void keyboard_hook_thread() {
  if (const HookAppHandle* app = hook_app_handle()) app->hook_starting();
  if (auto ran = platform::run_key_event_loop(on_hook_key_event, on_installed); !ran) {
    log_warn(kTarget, "Failed to install low-level keyboard hook fallback", {{"error", ran.error()}});
    return;
  }
  log_info(kTarget, "Cleaned up low-level keyboard hook");
}

}  // namespace kavel
