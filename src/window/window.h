#pragma once
// The settings and overlay windows as the core sees them: their set-up at start-up, the close of
// the settings window (it only hides), the placement of the overlay, the only ways the overlay is
// shown and hidden, and the window commands. Windows are looked up by label every time; no
// handle is kept. The overlay's content follows the "dictation-state" event:
//
//   (void)show_overlay_without_activation(kOverlayWindow);
//   emit_bare_dictation_state("listening");             // or emit_dictation_state(payload)
//   start_overlay_closer(kOverlayCloseAfterDone);        // hides it unless a new state came
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/command.h"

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

// ---- The overlay's content: the "dictation-state" event ----

struct DictationStatePayload {
  std::string state;  // "listening", "transcribing", "done", "idle", ...
  std::optional<std::string> message = {};
  std::optional<std::string> profile_name = {};
  std::optional<std::string> profile_icon = {};
  std::optional<std::string> transform_preview = {};
  std::optional<std::uint32_t> wpm = {};
  std::optional<std::uint64_t> word_count = {};
};

// Sends "dictation-state" to every window (compact JSON, members in declaration order, absent
// options left out; fails for text that is not UTF-8). Callers drop the error.
std::expected<void, std::string> emit_dictation_state(const DictationStatePayload& payload);
// "dictation-state" carrying only the state; the error is dropped.
void emit_bare_dictation_state(std::string state);

// After a final state has been on screen for `delay`, hides the overlay and sends "idle", on the
// one-shot thread "kavel-overlay-closer" -- unless a state other than "idle" was sent meanwhile
// (that state belongs to the next dictation). A failure to start the thread is ignored.
void start_overlay_closer(std::chrono::milliseconds delay);
inline constexpr std::chrono::milliseconds kOverlayCloseAfterDone{800};
inline constexpr std::chrono::milliseconds kOverlayCloseAfterError{1500};
inline constexpr std::chrono::milliseconds kOverlayCloseAfterCommand{1200};

// The closer after a lost microphone, meant to run on a thread of its own: sleeps 1.5 s, then
// sends "idle" and hides the overlay (in that order), whatever came in between.
void close_overlay_after_mic_error();

// ---- Set-up and placement ----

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
