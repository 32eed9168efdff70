// Auto-stop on silence: while a recording runs, the processor feeds its 16 kHz output here; once
// speech was seen and then 1.5 s of frames were silent, the running session is ended on a thread
// of its own ("kavel-vad-auto-stop").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vad/vad.h"

namespace kavel {

inline constexpr std::uint64_t kAutoStopSilenceSamples = 24'000;

struct AutoStopState {
  std::vector<float> pending;  // samples not yet formed into a frame
  std::optional<VadDetector> detector;
  std::uint64_t silence_samples = 0;
  float sensitivity = 1.5f;
  bool speech_seen = false;
  bool auto_stop = false;  // the flag of the running recording
  bool fired = false;
  bool whisper_mode = true;
};

AutoStopState create_auto_stop_state(float vad_threshold, float sensitivity, bool whisper_mode);

// A new recording starts with clean counters and its own auto-stop flag, whatever the previous
// recording on the same stream left behind.
void rearm_auto_stop(AutoStopState& state, bool auto_stop);

// Returns whether this call fired.
bool vad_auto_stop_feed(AutoStopState& state, std::span<const float> samples);

}  // namespace kavel
