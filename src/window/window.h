#pragma once
// The settings and overlay windows as the core sees them: their set-up at start-up, the close of
// the settings window (it only hides), the placement of the overlay, the only ways the overlay is
// shown and hidden, and the window commands. Windows are looked up by label every time; no
// handle is kept. The overlay's content follows the "dictation-state" event:
//
//   (void)show_overlay_without_activation(kOverlayWindow);
//   emit_bare_dictation_state("listening");             // or emit_dictation_state(payload)
//   start_overlay_closer(kOverlayCloseAfterDone);        // hides it unless a new state came
//
// (window/internal/dictation_state.h holds the payload and the closers.)
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "core/command.h"
#include "window/internal/dictation_state.h"

namespace kavel {

inline constexpr std::string_view kSettingsWindow = "settings";
inline constexpr std::string_view kOverlayWindow = "overlay";
inline constexpr std::string_view kWindowLogTarget = "kavel_lib::window";

// Shows the window above the others without taking the keyboard focus from the application
// that has it. Callable from any thread.
std::expected<void, std::string> show_overlay_without_activation(std::string_view label);

// Hides the window at once. Callable from any thread.
std::expected<void, std::string> hide_window_now(std::string_view label);

// The window commands (they reply null): success, or the shell's error text. A missing window is
// no error.
std::expected<void, std::string> show_settings();
std::expected<void, std::string> hide_settings();
std::expected<void, std::string> show_overlay();
std::expected<void, std::string> hide_overlay();

// The four window commands, and update_overlay_position (stores the position, then moves the
// overlay once the save succeeded). Shape: core/command.h.
std::span<const CommandSpec> window_commands();

// Start-up set-up of the settings window: its icon, the close-to-tray handler, and, when `show`,
// showing and focusing it (failures passed over). Nothing happens without the window.
void configure_settings_window(bool show);

// The settings window's close request: the window is hidden instead of closed (returns true:
// keep it). A failed hide is logged; the window then stays open.
bool on_settings_window_close_request();

// Start-up set-up of the overlay: no frame and no shadow, placed bottom centre, then moved to
// `position` when that differs.
void configure_overlay_window(std::string_view position);

// Sizes the window to the overlay strip and places it on the primary monitor by `position`
// ("top_right", "top_center", anything else bottom centre). Failures are logged or passed over.
void position_overlay_window(std::string_view label, std::string_view position);

}  // namespace kavel
