#pragma once
// Voice activity: the Silero model scores 512-sample frames of 16 kHz audio, one recurrent
// stream per detector, and the soft-speech gain lifts quiet recordings before that analysis.
//
// How to use it:
//   auto detector = create_vad_detector(threshold);    // one per stream of audio
//   for each 512-sample frame: vad_evaluate_frame(*detector, frame).is_speech
//   reset_vad_detector(*detector);                      // before an unrelated stream
// A detector belongs to one thread at a time; the model session behind every detector is shared
// by the process and its runs are serialised, so detectors on several threads are safe. Without a
// detector (creation failed), treat audio as speech. Tests script the model through
// vad/internal/vad_seam.h. Log target "kavel_lib::vad".
#include <array>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kavel {

inline constexpr std::size_t kVadFrameSamples = 512;
inline constexpr int kVadSampleRate = 16000;
inline constexpr std::size_t kVadStateSize = 2 * 1 * 128;

struct VadSession;        // the one model session of the process (vad/internal/silero_session.h)
struct ScriptedVadModel;  // test stand-in for the model, see vad/internal/vad_seam.h

// One recurrent stream of model evaluations. Belongs to one thread at a time.
struct VadDetector {
  std::array<float, kVadStateSize> state{};  // the model's [2, 1, 128] state, zeros when new
  std::shared_ptr<VadSession> session;
  std::size_t chunk_size = kVadFrameSamples;
  int sample_rate = kVadSampleRate;
  float threshold = 0.25f;
  std::shared_ptr<const ScriptedVadModel> scripted;  // set only while a test model is installed
  std::size_t frames_since_reset = 0;
};

struct VadFrameResult {
  bool is_speech = false;
  float probability = 0.0f;
};

// Builds the process-wide model session on first use. Fails with the runtime's text when the
// embedded model cannot be loaded.
std::expected<VadDetector, std::string> create_vad_detector(float threshold);

// Zeroes the recurrent state, exactly as after creation; session and threshold stay.
void reset_vad_detector(VadDetector& detector);

// Scores one frame of kVadFrameSamples samples in [-1, 1] (a frame of another length is cut or
// zero-padded) and advances the detector's state. A probability equal to the threshold is
// speech. Should the model run itself fail, the frame counts as speech with probability 1 and the
// state stays: callers then keep audio rather than drop it, as they do when no detector exists.
VadFrameResult vad_evaluate_frame(VadDetector& detector, std::span<const float> frame);

// The same two without their log lines, for frames scored ahead of the place that needs them;
// that place writes the lines (log_vad_detector_created, log_vad_frame) where the work would
// otherwise have been done, so the log reads the same either way.
std::expected<VadDetector, std::string> create_unlogged_vad_detector(float threshold);
VadFrameResult score_vad_frame(VadDetector& detector, std::span<const float> frame);
void log_vad_detector_created(float threshold);
void log_vad_frame(VadFrameResult result);

// A normalised copy of `samples` for quiet speech: the loudest sample is brought towards 0.82
// within gain limits that grow with `sensitivity` (clamped to [1, 3]), with pre-emphasis for
// quiet recordings and a soft knee above 0.85. Near-silent input comes back unchanged.
std::vector<float> apply_soft_speech_gain(std::span<const float> samples, float sensitivity);

}  // namespace kavel
