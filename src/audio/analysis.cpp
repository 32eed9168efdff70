#include "audio/audio.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "vad/vad.h"

namespace kavel {
namespace {

constexpr std::string_view kVadLogTarget = "kavel_lib::vad";

std::size_t zero_crossings(std::span<const float> frame) {
  std::size_t n = 0;
  for (std::size_t i = 1; i < frame.size(); ++i) n += (frame[i - 1] >= 0.0f) != (frame[i] >= 0.0f);
  return n;
}

std::string ms_of(std::size_t samples) {
  return std::to_string(static_cast<std::uint32_t>(static_cast<double>(samples) / 16000.0 * 1000.0));
}

struct SpeechSpan {
  std::size_t speech_frames = 0;
  std::size_t total_frames = 0;
  std::size_t first_start = 0;
  std::size_t last_end = 0;
};

// A speech frame by the model, or by its energy and zero crossings.
bool counts_as_speech(VadFrameResult vad, std::span<const float> frame) {
  const SignalLevels levels = signal_levels(frame);
  const std::size_t crossings = zero_crossings(frame);
  return vad.is_speech || (vad.probability >= 0.09f && levels.rms >= 0.008f) ||
         (levels.rms >= 0.015f && crossings >= 12 && crossings <= 180);
}

void count_frame(SpeechSpan& span, std::size_t start, std::size_t length, bool speech) {
  ++span.total_frames;
  if (!speech) return;
  if (span.speech_frames == 0) span.first_start = start;
  ++span.speech_frames;
  span.last_end = start + length;
}

// Scores the frames from `from` on; a last frame shorter than 512 is zero-padded for the model
// only.
void scan_frames(VadDetector& detector, std::span<const float> samples, std::size_t from, SpeechSpan& span) {
  std::vector<float> padded(kVadFrameSamples);
  for (std::size_t start = from; start < samples.size(); start += kVadFrameSamples) {
    const auto frame = samples.subspan(start, std::min(kVadFrameSamples, samples.size() - start));
    std::span<const float> model_frame = frame;
    if (frame.size() < kVadFrameSamples) {
      std::ranges::fill(padded, 0.0f);
      std::ranges::copy(frame, padded.begin());
      model_frame = padded;
    }
    count_frame(span, start, frame.size(), counts_as_speech(vad_evaluate_frame(detector, model_frame), frame));
  }
}

// Whether the head start scored exactly the model input the analysis would give these frames:
// the same threshold and, bit for bit, the same gained samples.
bool head_start_fits(const AnalysisHeadStart& ahead, std::span<const float> samples, float vad_threshold) {
  if (!ahead.detector || ahead.detector->threshold != vad_threshold) return false;
  const std::size_t scored = ahead.frames.size() * kVadFrameSamples;
  if (ahead.gained.size() != scored || scored > samples.size()) return false;
  return std::memcmp(ahead.gained.data(), samples.data(), scored * sizeof(float)) == 0;
}

// The frames as a full scan would have seen them, their log lines written now.
std::expected<SpeechSpan, std::string> speech_span(std::span<const float> samples, float vad_threshold,
                                                   AnalysisHeadStart& ahead) {
  SpeechSpan span;
  if (head_start_fits(ahead, samples, vad_threshold)) {
    log_vad_detector_created(vad_threshold);
    for (std::size_t k = 0; k < ahead.frames.size(); ++k) {
      log_vad_frame(ahead.frames[k].vad);
      count_frame(span, k * kVadFrameSamples, kVadFrameSamples, ahead.frames[k].speech);
    }
    scan_frames(*ahead.detector, samples, ahead.gained.size(), span);
    return span;
  }
  auto detector = create_vad_detector(vad_threshold);
  if (!detector) return std::unexpected(detector.error());
  scan_frames(*detector, samples, 0, span);
  return span;
}

Speech trimmed(std::span<const float> samples, std::size_t start, std::size_t end, const SpeechSpan& span) {
  log_info(kVadLogTarget, "Trimmed leading and trailing silence from audio recording",
           {{"original_samples", std::to_string(samples.size())},
            {"trimmed_samples", std::to_string(end - start)},
            {"trimmed_ms", ms_of(end - start)},
            {"speech_frames", std::to_string(span.speech_frames)},
            {"total_frames", std::to_string(span.total_frames)},
            {"start_idx", std::to_string(start)},
            {"end_idx", std::to_string(end)}});
  return Speech{{samples.begin() + static_cast<std::ptrdiff_t>(start), samples.begin() + static_cast<std::ptrdiff_t>(end)},
                span.speech_frames};
}

}  // namespace

SignalLevels signal_levels(std::span<const float> samples) {
  SignalLevels levels;
  double sum = 0.0;
  for (float x : samples) {
    levels.peak = std::max(levels.peak, std::fabs(x));
    sum += static_cast<double>(x) * x;
  }
  levels.rms = samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
  return levels;
}

AnalysisHeadStart score_recording_ahead(std::span<const float> recorded, float sensitivity, float vad_threshold,
                                        MonoClock::time_point deadline) {
  AnalysisHeadStart ahead;
  auto detector = create_unlogged_vad_detector(vad_threshold);
  if (!detector) return ahead;
  ahead.gained = apply_soft_speech_gain(recorded, sensitivity);
  std::size_t scored = 0;
  for (; scored + kVadFrameSamples <= ahead.gained.size() && mono_now() < deadline; scored += kVadFrameSamples) {
    const std::span<const float> frame(ahead.gained.data() + scored, kVadFrameSamples);
    const VadFrameResult vad = score_vad_frame(*detector, frame);
    ahead.frames.push_back({vad, counts_as_speech(vad, frame)});
  }
  ahead.gained.resize(scored);
  ahead.detector = std::move(*detector);
  return ahead;
}

std::expected<RecordingAnalysis, std::string> analyze_recording(std::span<const float> samples, float vad_threshold,
                                                                AnalysisHeadStart head_start) {
  const std::size_t m = samples.size();
  if (m < kTooShortSamples) {
    log_info(kVadLogTarget, "Audio recording is under 300 ms threshold; marked as accidental tap",
             {{"samples", std::to_string(m)}, {"duration_ms", ms_of(m)}});
    return TooShort{};
  }
  const SignalLevels whole = signal_levels(samples);
  if (whole.peak < 0.0008f && whole.rms < 0.0002f) {
    log_info(kVadLogTarget, "Audio recording is absolute silence or zeroed; marked as NoSpeech",
             {{"total_samples", std::to_string(m)}, {"duration_ms", ms_of(m)}});
    return NoSpeech{};
  }
  const auto scanned = speech_span(samples, vad_threshold, head_start);
  if (!scanned) return std::unexpected(scanned.error());
  const SpeechSpan& span = *scanned;
  if (span.speech_frames > 0) {
    const std::size_t start = span.first_start < kTrimMarginSamples ? 0 : span.first_start - kTrimMarginSamples;
    const std::size_t end = std::min(span.last_end + kTrimMarginSamples, m);
    return trimmed(samples, start, end, span);
  }
  if (whole.rms >= 0.001f || whole.peak >= 0.006f) {
    log_info(kVadLogTarget,
             "VAD found no strong voiced frames, but soft whisper/speech energy detected; preserving recording for Whisper",
             {{"total_samples", std::to_string(m)},
              {"total_rms", fmt::format("{:.4f}", whole.rms)},
              {"total_peak", fmt::format("{:.3f}", whole.peak)}});
    return trimmed(samples, 0, m, span);
  }
  log_info(kVadLogTarget, "No speech frames detected across audio recording",
           {{"total_samples", std::to_string(m)}, {"duration_ms", ms_of(m)}, {"total_frames", std::to_string(span.total_frames)}});
  return NoSpeech{};
}

}  // namespace kavel
