#include "window/window.h"

#include <fmt/format.h>

#include "core/log.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "window/internal/overlay_placement.h"

namespace kavel {
namespace {

using Result = std::expected<void, std::string>;

constexpr std::string_view kDefaultPosition = "bottom_center";

}  // namespace

Result show_overlay_without_activation(std::string_view label) { return platform::show_window_inactive(label); }

Result hide_window_now(std::string_view label) { return platform::hide_window(label); }

Result show_settings() {
  if (!platform::window_exists(kSettingsWindow)) return {};
  if (auto shown = platform::show_window(kSettingsWindow); !shown) return shown;
  return platform::focus_window(kSettingsWindow);
}

Result hide_settings() {
  if (!platform::window_exists(kSettingsWindow)) return {};
  return platform::hide_window(kSettingsWindow);
}

Result show_overlay() {
  if (!platform::window_exists(kOverlayWindow)) return {};
  return show_overlay_without_activation(kOverlayWindow);
}

Result hide_overlay() {
  if (!platform::window_exists(kOverlayWindow)) return {};
  return hide_window_now(kOverlayWindow);
}

void configure_settings_window(bool show) {
  if (!platform::window_exists(kSettingsWindow)) return;
  if (platform::has_default_window_icon()) {
    if (auto icon = platform::set_window_default_icon(kSettingsWindow); !icon) {
      log_warn(kWindowLogTarget, fmt::format("Failed to set settings window icon: {}", icon.error()));
    }
  }
  platform::set_close_request_handler(kSettingsWindow, on_settings_window_close_request);
  if (!show) return;
  log_info("kavel_lib", "Manual launch or first run; displaying settings window");
  (void)platform::show_window(kSettingsWindow);
  (void)platform::focus_window(kSettingsWindow);
}

bool on_settings_window_close_request() {
  if (auto hidden = platform::hide_window(kSettingsWindow); !hidden) {
    log_warn(kWindowLogTarget, fmt::format("Failed to hide settings window: {}", hidden.error()));
  } else {
    log_info(kWindowLogTarget, "Settings window close requested: hid window to system tray");
    platform::empty_process_working_set();
  }
  return true;
}

void configure_overlay_window(std::string_view position) {
  if (!platform::window_exists(kOverlayWindow)) return;
  log_info(kWindowLogTarget, "Configuring overlay window position and Win32 extended styles");
  (void)platform::set_window_decorations(kOverlayWindow, false);
  (void)platform::set_window_shadow(kOverlayWindow, false);
  position_overlay_window(kOverlayWindow, kDefaultPosition);
  // The strip's own window flags (on top, no focus, not in the taskbar) come with the window
  // from the shell's configuration.
  if (position != kDefaultPosition) position_overlay_window(kOverlayWindow, position);
}

void position_overlay_window(std::string_view label, std::string_view position) {
  auto monitor = platform::primary_monitor();
  if (!monitor) return;
  const OverlayPlacement placement = overlay_placement(monitor->width, monitor->height, monitor->scale, position);
  (void)platform::set_window_size(label, placement.width, placement.height);
  if (auto moved = platform::set_window_position(label, placement.x, placement.y); !moved) {
    log_warn(kWindowLogTarget, fmt::format("Failed to set overlay window position: {}", moved.error()));
    return;
  }
  log_info(kWindowLogTarget, "Positioned overlay window",
           {{"x", std::to_string(placement.x)}, {"y", std::to_string(placement.y)}, {"position_mode", std::string(position)}});
}

}  // namespace kavel
