#include "platform/platform.h"
#include "platform/fake/control.h"

namespace kavel::platform {

const char* layer_name() { return "fake"; }

}  // namespace kavel::platform

namespace kavel::platform::fake {

void reset_all() {
  reset_paths();
  reset_dialogs();
  reset_credentials();
  reset_autostart();
  reset_foreground();
  reset_system();
  reset_shell();
  reset_desktop();
  reset_audio_capture();
  reset_keyboard();
  reset_clipboard();
  reset_processes();
  reset_global_shortcuts();
  reset_key_hook();
}

}  // namespace kavel::platform::fake
