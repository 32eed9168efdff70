#pragma once
// The "dictation-state" event that drives the overlay, and the one-shot closers that hide the
// overlay and send "idle" after a final state has been on screen for a moment.
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace kavel {

struct DictationStatePayload {
  std::string state;  // "listening", "transcribing", "done", "idle", ...
  std::optional<std::string> message = {};
  std::optional<std::string> profile_name = {};
  std::optional<std::string> profile_icon = {};
  std::optional<std::string> transform_preview = {};
  std::optional<std::uint32_t> wpm = {};
  std::optional<std::uint64_t> word_count = {};
};

// Compact JSON, members in declaration order, absent options left out (never null). Fails for
// text that is not UTF-8.
std::expected<std::string, std::string> dictation_state_json(const DictationStatePayload& payload);

// Sends "dictation-state" to every window. Callers drop the error.
std::expected<void, std::string> emit_dictation_state(const DictationStatePayload& payload);
// "dictation-state" carrying only the state; the error is dropped.
void emit_bare_dictation_state(std::string state);

// The closer after a lost microphone, meant to run on a thread of its own: sleeps 1.5 s, then
// sends "idle" and hides the overlay (in that order), whatever came in between.
void close_overlay_after_mic_error();

// Every state but "idle" begins something new on the overlay and advances this number. A closer
// started for one dictation must not hide the overlay of the next one: bind it to the number read
// when its final state was sent, e.g.
//   spawn_named("kavel-overlay-closer", [g = overlay_generation()] {
//     close_overlay_unless_superseded(kOverlayCloseAfterDone, g); });
std::uint64_t overlay_generation();
void close_overlay_unless_superseded(std::chrono::milliseconds delay, std::uint64_t generation);
// The same on the one-shot thread "kavel-overlay-closer", bound to the number read now. A failure
// to start the thread is ignored.
void start_overlay_closer(std::chrono::milliseconds delay);
inline constexpr std::chrono::milliseconds kOverlayCloseAfterDone{800};
inline constexpr std::chrono::milliseconds kOverlayCloseAfterError{1500};
inline constexpr std::chrono::milliseconds kOverlayCloseAfterCommand{1200};

}  // namespace kavel
