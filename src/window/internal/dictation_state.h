#pragma once
// The "dictation-state" event's JSON and the generation number that binds a closer to the
// dictation whose final state it closes (the event and the closers: window/window.h).
#include <chrono>
#include <cstdint>
#include <expected>
#include <string>

#include "window/window.h"

namespace kavel {

// Compact JSON, members in declaration order, absent options left out (never null). Fails for
// text that is not UTF-8.
std::expected<std::string, std::string> dictation_state_json(const DictationStatePayload& payload);

// Every state but "idle" begins something new on the overlay and advances this number. A closer
// started for one dictation must not hide the overlay of the next one: bind it to the number read
// when its final state was sent, e.g.
//   spawn_named("kavel-overlay-closer", [g = overlay_generation()] {
//     close_overlay_unless_superseded(kOverlayCloseAfterDone, g); });
// (start_overlay_closer does this).
std::uint64_t overlay_generation();
void close_overlay_unless_superseded(std::chrono::milliseconds delay, std::uint64_t generation);

}  // namespace kavel
