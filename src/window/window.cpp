#include "window/window.h"

#include "core/log.h"
#include "platform/shell.h"

namespace kavel {
namespace {

using CommandResult = std::expected<nlohmann::json, std::string>;

CommandResult null_or_error(const std::expected<void, std::string>& done) {
  if (!done) return std::unexpected(done.error());
  return nlohmann::json();
}

}  // namespace

std::expected<void, std::string> show_overlay_without_activation(std::string_view label) {
  return platform::show_window(label);
}

std::expected<void, std::string> hide_window_now(std::string_view label) { return platform::hide_window(label); }

CommandResult show_settings() {
  if (!platform::window_exists(kSettingsWindow)) return nlohmann::json();
  if (auto shown = platform::show_window(kSettingsWindow); !shown) return std::unexpected(shown.error());
  return null_or_error(platform::focus_window(kSettingsWindow));
}

CommandResult hide_settings() {
  if (!platform::window_exists(kSettingsWindow)) return nlohmann::json();
  return null_or_error(platform::hide_window(kSettingsWindow));
}

CommandResult show_overlay() {
  if (!platform::window_exists(kOverlayWindow)) return nlohmann::json();
  return null_or_error(show_overlay_without_activation(kOverlayWindow));
}

CommandResult hide_overlay() {
  if (!platform::window_exists(kOverlayWindow)) return nlohmann::json();
  return null_or_error(hide_window_now(kOverlayWindow));
}

void configure_settings_window(bool show) {
  if (!platform::window_exists(kSettingsWindow) || !show) return;
  log_info("kavel_lib", "Manual launch or first run; displaying settings window");
  (void)platform::show_window(kSettingsWindow);
  (void)platform::focus_window(kSettingsWindow);
}

void configure_overlay_window(std::string_view) {}

}  // namespace kavel
