#pragma once
// The settings and overlay windows as the core sees them: the only ways it shows and hides the
// overlay, the four window commands, and their set-up at start-up. Windows are looked up by label
// every time; no handle is kept.
#include <expected>
#include <string>
#include <string_view>

namespace kavel {

inline constexpr std::string_view kSettingsWindow = "settings";
inline constexpr std::string_view kOverlayWindow = "overlay";

// Shows the window without taking the keyboard focus from the application that has it. Callable
// from any thread.
std::expected<void, std::string> show_overlay_without_activation(std::string_view label);

// Hides the window at once. Callable from any thread.
std::expected<void, std::string> hide_window_now(std::string_view label);

// The window commands (they reply null): success, or the shell's error text. A missing window is
// no error.
std::expected<void, std::string> show_settings();
std::expected<void, std::string> hide_settings();
std::expected<void, std::string> show_overlay();
std::expected<void, std::string> hide_overlay();

// Start-up set-up of the settings window: shown and focused when `show` (failures passed over).
void configure_settings_window(bool show);

// Start-up set-up of the overlay (placement and window styles belong to the desktop shell, which
// does them when it creates the window).
void configure_overlay_window(std::string_view position);

}  // namespace kavel
