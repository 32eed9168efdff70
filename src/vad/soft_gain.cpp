#include <algorithm>
#include <cmath>

#include "vad/vad.h"

namespace kavel {

namespace {

// Maps the part of `h` beyond ±0.85 into (0.85, 0.99): loud peaks are compressed, not clipped.
float soft_knee(float h) {
  if (h > 0.85f) {
    const float d = h - 0.85f;
    return 0.85f + 0.14f * d / (std::fabs(d) + 1.0f);
  }
  if (h < -0.85f) {
    const float d = -0.85f - h;
    return -0.85f - 0.14f * d / (std::fabs(d) + 1.0f);
  }
  return h;
}

}  // namespace

std::vector<float> apply_soft_speech_gain(std::span<const float> samples, float sensitivity) {
  std::vector<float> out(samples.begin(), samples.end());
  if (samples.empty()) return out;

  float peak = 0.0f;
  double sum_squares = 0.0;
  for (float x : samples) {
    peak = std::max(peak, std::fabs(x));
    sum_squares += static_cast<double>(x) * x;
  }
  const float rms = static_cast<float>(std::sqrt(sum_squares / static_cast<double>(samples.size())));

  const float s = std::clamp(sensitivity, 1.0f, 3.0f);
  if (peak < 0.0003f / s || rms < 0.00008f / s) return out;

  const float e = s / 1.5f;
  const float max_gain = std::clamp(e, 0.8f, 2.0f) * 96.0f;
  const float gain = std::min(std::max(0.82f / std::max(peak, std::max(0.0004f / s, 0.0001f)), 0.5f), max_gain);
  const bool pre_emphasis = peak < 0.22f * e;

  float previous = 0.0f;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float x = samples[i];
    const float h = pre_emphasis ? (x - 0.4f * previous) * gain : x * gain;
    out[i] = std::clamp(soft_knee(h), -0.99f, 0.99f);
    previous = x;
  }
  return out;
}

}  // namespace kavel
