#include "window/internal/overlay.h"

#include "platform/shell.h"
#include "window/window.h"

namespace kavel {

void reposition_overlay_window(std::string_view position) {
  if (!platform::window_exists(kOverlayWindow)) return;
  position_overlay_window(kOverlayWindow, position);
}

}  // namespace kavel
