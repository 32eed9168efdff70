#pragma once
// The "dictation-state" event that drives the overlay, and the one-shot closers that hide the
// overlay and send "idle" after a final state has been on screen for a moment.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

namespace kavel {

struct DictationStatePayload {
  std::string state;  // "listening", "transcribing", "done", "idle", ...
  std::optional<std::string> message;
  std::optional<std::string> profile_name;
  std::optional<std::string> profile_icon;
  std::optional<std::string> transform_preview;
  std::optional<std::uint32_t> wpm;
  std::optional<std::uint64_t> word_count;
};

// Compact JSON, members in declaration order, absent options left out (never null). Fails for
// text that is not UTF-8.
std::expected<std::string, std::string> dictation_state_json(const DictationStatePayload& payload);

// Sends "dictation-state" to every window. Callers drop the error.
std::expected<void, std::string> emit_dictation_state(const DictationStatePayload& payload);

// Closer bodies, each meant to run on a thread of its own (callers name it, e.g.
// spawn_named("kavel-overlay-closer", close_overlay_after_done)). Each sleeps, then hides the
// overlay and sends "idle" -- in the other order after a lost microphone.
void close_overlay_after_done();       // 0.8 s
void close_overlay_after_error();      // 1.5 s
void close_overlay_after_command();    // 1.2 s
void close_overlay_after_mic_error();  // 1.5 s, "idle" first

}  // namespace kavel
