#include "window/window.h"

#include "core/log.h"
#include "platform/shell.h"

namespace kavel {
namespace {

using Result = std::expected<void, std::string>;

}  // namespace

std::expected<void, std::string> show_overlay_without_activation(std::string_view label) {
  return platform::show_window(label);
}

std::expected<void, std::string> hide_window_now(std::string_view label) { return platform::hide_window(label); }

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
  if (!platform::window_exists(kSettingsWindow) || !show) return;
  log_info("kavel_lib", "Manual launch or first run; displaying settings window");
  (void)platform::show_window(kSettingsWindow);
  (void)platform::focus_window(kSettingsWindow);
}

void configure_overlay_window(std::string_view) {}

}  // namespace kavel
