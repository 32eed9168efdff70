#include "audio/internal/auto_stop.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "audio/audio.h"
#include "audio/internal/state.h"
#include "core/log.h"
#include "core/threads.h"

namespace kavel {
namespace {

// Quiet frames are lifted towards 0.5 for the model only; the energy test keeps the real level.
VadFrameResult evaluate(VadDetector& detector, std::span<const float> frame, SignalLevels levels, float s) {
  if (levels.peak > 0.0005f / s && levels.peak < 0.2f) {
    const float boost = std::clamp(0.5f * s / levels.peak, 1.0f, 32.0f);
    std::vector<float> boosted(frame.begin(), frame.end());
    for (float& x : boosted) x = std::clamp(x * boost, -1.0f, 1.0f);
    return vad_evaluate_frame(detector, boosted);
  }
  return vad_evaluate_frame(detector, frame);
}

void fire(AutoStopState& state) {
  state.fired = true;
  log_info(kAudioLogTarget, "VAD: Auto-stop triggered after 1.5 seconds of silence in toggle mode",
           {{"silence_ms", std::to_string(static_cast<std::uint32_t>(state.silence_samples / 16))}});
  (void)spawn_named("kavel-vad-auto-stop", [] { run_session_end_action(); });
}

}  // namespace

AutoStopState create_auto_stop_state(float vad_threshold, float sensitivity, bool whisper_mode) {
  AutoStopState state;
  state.pending.reserve(1024);
  if (auto detector = create_vad_detector(vad_threshold)) state.detector = std::move(*detector);
  state.sensitivity = sensitivity;
  state.whisper_mode = whisper_mode;
  return state;
}

void rearm_auto_stop(AutoStopState& state, bool auto_stop) {
  state.pending.clear();
  state.silence_samples = 0;
  state.speech_seen = false;
  state.fired = false;
  state.auto_stop = auto_stop;
}

bool vad_auto_stop_feed(AutoStopState& state, std::span<const float> samples) {
  if (!state.detector) return false;
  state.pending.insert(state.pending.end(), samples.begin(), samples.end());
  const float s = state.whisper_mode ? std::clamp(state.sensitivity, 1.0f, 3.0f) : 1.0f;
  const float rms_threshold = std::clamp(0.0012f / s, 0.0003f, 0.002f);
  const float probability_threshold = std::clamp(0.12f / s, 0.04f, 0.2f);
  std::size_t used = 0;
  bool fired_now = false;
  while (state.pending.size() - used >= kVadFrameSamples) {
    const std::span<const float> frame(state.pending.data() + used, kVadFrameSamples);
    used += kVadFrameSamples;
    const SignalLevels levels = signal_levels(frame);
    const VadFrameResult result = evaluate(*state.detector, frame, levels, s);
    if (result.is_speech || (levels.rms >= rms_threshold && result.probability >= probability_threshold)) {
      state.speech_seen = true;
      state.silence_samples = 0;
    } else {
      state.silence_samples += kVadFrameSamples;
    }
    if (!state.fired && state.auto_stop && state.speech_seen && state.silence_samples >= kAutoStopSilenceSamples) {
      fire(state);
      fired_now = true;
      break;
    }
  }
  state.pending.erase(state.pending.begin(), state.pending.begin() + static_cast<std::ptrdiff_t>(used));
  return fired_now;
}

}  // namespace kavel
