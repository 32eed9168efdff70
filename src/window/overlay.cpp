#include "window/overlay.h"

#include <string>

#include "core/log.h"

namespace kavel {

// Placeholder until the windows are built: there is no overlay window to place yet.
void reposition_overlay_window(std::string_view position) {
  log_debug("kavel_lib::window", "Overlay placement requested", {{"position", std::string(position)}});
}

}  // namespace kavel
