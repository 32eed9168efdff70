// The end-of-session analysis: is there speech in a recording, and where. Accidental taps and
// silence are rejected; speech is trimmed to its frames with a 200 ms margin on each side.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/clock.h"
#include "vad/vad.h"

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

// The first frames of a recording, scored before the analysis: a session end waits 250 ms for
// the last words, and scores what was recorded before that wait meanwhile.
struct ScoredFrame {
  VadFrameResult vad;
  bool speech = false;  // by the model or by its energy
};
struct AnalysisHeadStart {
  std::vector<float> gained;            // the model's input for `frames`, whole frames from the start
  std::optional<VadDetector> detector;  // its recurrent state after them; none: nothing scored
  std::vector<ScoredFrame> frames;
};

// Gains `recorded` with `sensitivity` as the analysis will and scores its whole frames until
// `deadline`, writing no log lines.
AnalysisHeadStart score_recording_ahead(std::span<const float> recorded, float sensitivity, float vad_threshold,
                                        MonoClock::time_point deadline);

// `samples` are the gained recording. A head start is taken where it scored exactly these
// samples with this threshold, so the outcome and the log lines are those of a full scan;
// otherwise every frame is scored here. Fails only when no voice-activity detector can be created.
std::expected<RecordingAnalysis, std::string> analyze_recording(std::span<const float> samples, float vad_threshold,
                                                                AnalysisHeadStart head_start = {});

}  // namespace kavel
