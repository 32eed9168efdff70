// The end-of-session analysis: is there speech in a recording, and where. Accidental taps and
// silence are rejected; speech is trimmed to its frames with a 200 ms margin on each side.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace kavel {

inline constexpr std::size_t kTapLimitSamples = 1920;   // 120 ms
inline constexpr std::size_t kTooShortSamples = 4800;   // 300 ms
inline constexpr std::size_t kTrimMarginSamples = 3200;  // 200 ms

struct TooShort {};
struct NoSpeech {};
struct Speech {
  std::vector<float> samples;
  std::size_t speech_frames = 0;
};
using RecordingAnalysis = std::variant<TooShort, NoSpeech, Speech>;

struct SignalLevels {
  float peak = 0.0f;  // largest absolute sample
  float rms = 0.0f;   // 0 for no samples
};
SignalLevels signal_levels(std::span<const float> samples);

// Fails only when no voice-activity detector can be created.
std::expected<RecordingAnalysis, std::string> analyze_recording(std::span<const float> samples, float vad_threshold);

}  // namespace kavel
