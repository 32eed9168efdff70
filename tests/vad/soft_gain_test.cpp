// The soft-speech gain: the level limits, pre-emphasis, soft knee and sensitivity clamping.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "vad/vad.h"

namespace {

using kavel::apply_soft_speech_gain;

std::vector<float> tone(float peak, std::size_t n = 1600) {
  std::vector<float> samples(n);
  for (std::size_t i = 0; i < n; ++i) samples[i] = (i % 4 < 2 ? peak : -peak) * ((i % 8) < 4 ? 1.0f : 0.5f);
  return samples;
}

struct GainCase {
  const char* name;
  std::vector<float> input;
  float sensitivity;
  float expected_gain;
  bool pre_emphasis;
};

TEST(SoftSpeechGain, ScalesByTheGainTheLevelCalls) {
  const GainCase cases[] = {
      {"peak 0.01 at 1.5: below the maximum 96", tone(0.01f), 1.5f, 82.0f, true},
      {"peak 0.001 at 1: capped at 76.8", tone(0.001f), 1.0f, 76.8f, true},
      {"peak 0.9: brought down to 0.82", tone(0.9f), 1.5f, 0.82f / 0.9f, false},
      {"peak 0.3 at 3: pre-emphasis up to 0.44", tone(0.3f), 3.0f, 0.82f / 0.3f, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = apply_soft_speech_gain(c.input, c.sensitivity);
    ASSERT_EQ(out.size(), c.input.size());
    float previous = 0.0f;
    for (std::size_t i = 0; i < c.input.size(); ++i) {
      const float raw = c.pre_emphasis ? c.input[i] - 0.4f * previous : c.input[i];
      const float h = raw * c.expected_gain;
      if (h > -0.85f && h < 0.85f) {
        ASSERT_NEAR(out[i], h, 1e-4f) << "sample " << i;
      }
      previous = c.input[i];
    }
  }
}

TEST(SoftSpeechGain, LoudRecordingPeaksAt082) {
  const auto out = apply_soft_speech_gain(tone(0.9f), 1.5f);
  float peak = 0.0f;
  for (float x : out) peak = std::max(peak, std::fabs(x));
  EXPECT_NEAR(peak, 0.82f, 1e-5f);
}

TEST(SoftSpeechGain, SoftKneeCompressesInsteadOfClipping) {
  // With pre-emphasis the second sample becomes (0.01 + 0.004) * 82 = 1.148.
  const std::vector<float> input = {-0.01f, 0.01f, 0.0f, 0.0f};
  const auto out = apply_soft_speech_gain(input, 1.5f);
  const float d = 1.148f - 0.85f;
  EXPECT_NEAR(out[1], 0.85f + 0.14f * d / (d + 1.0f), 1e-4f);
  EXPECT_NEAR(out[0], -0.82f, 1e-4f);
  for (float x : apply_soft_speech_gain(std::vector<float>{-1.0f, 1.0f, -1.0f, 1.0f}, 1.5f)) {
    EXPECT_LE(std::fabs(x), 0.99f);
  }
}

TEST(SoftSpeechGain, NearSilenceComesBackUnchanged) {
  std::vector<float> spike(16000, 0.0f);
  spike[100] = 0.005f;  // peak high enough, rms far below 0.00008 / 1.5
  const std::vector<std::vector<float>> inputs = {std::vector<float>(512, 0.0f), spike, tone(0.0001f), {}};
  for (const auto& input : inputs) EXPECT_EQ(apply_soft_speech_gain(input, 1.5f), input);
}

TEST(SoftSpeechGain, SensitivityIsClampedToOneAndThree) {
  const auto input = tone(0.002f);
  EXPECT_EQ(apply_soft_speech_gain(input, 5.0f), apply_soft_speech_gain(input, 3.0f));
  EXPECT_EQ(apply_soft_speech_gain(input, 0.2f), apply_soft_speech_gain(input, 1.0f));
  EXPECT_NE(apply_soft_speech_gain(input, 3.0f), apply_soft_speech_gain(input, 1.0f));
}

}  // namespace
