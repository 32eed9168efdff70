// The Silero detector on the embedded model, with espeak-ng speech between stretches of silence.
#include <gtest/gtest.h>

#include <vector>

#include "support/speech.h"
#include "vad/vad.h"

namespace {

using namespace kavel;

std::vector<float> frame_probabilities(VadDetector& detector, const std::vector<float>& samples) {
  std::vector<float> probabilities;
  for (std::size_t s = 0; s + kVadFrameSamples <= samples.size(); s += kVadFrameSamples) {
    probabilities.push_back(vad_evaluate_frame(detector, std::span(samples).subspan(s, kVadFrameSamples)).probability);
  }
  return probabilities;
}

class SileroDetector : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { speech_ = new std::vector<float>(test::synthesize_speech(
                                     "The quick brown fox jumps over the lazy dog near the river bank.", 1.5, 1.5)); }
  static void TearDownTestSuite() { delete speech_; }
  static std::vector<float>* speech_;
};
std::vector<float>* SileroDetector::speech_ = nullptr;

TEST_F(SileroDetector, SpeechScoresHighAndSilenceLow) {
  ASSERT_GT(speech_->size(), 16000u * 4) << "espeak-ng or sox did not produce speech";
  auto detector = create_vad_detector(0.5f);
  ASSERT_TRUE(detector.has_value()) << detector.error();
  const auto probabilities = frame_probabilities(*detector, *speech_);

  const std::size_t lead_frames = 16000 / kVadFrameSamples;  // the first second is silence
  float lead_max = 0.0f;
  for (std::size_t i = 0; i < lead_frames; ++i) lead_max = std::max(lead_max, probabilities[i]);
  EXPECT_LT(lead_max, 0.1f);

  const std::size_t speech_start = 24000 / kVadFrameSamples, speech_end = probabilities.size() - 24000 / kVadFrameSamples;
  std::size_t speech_frames = 0;
  for (std::size_t i = speech_start; i < speech_end; ++i) speech_frames += probabilities[i] >= 0.5f;
  EXPECT_GT(speech_frames, (speech_end - speech_start) * 6 / 10);

  float tail_max = 0.0f;  // the last half second: well after the speech has died away
  for (std::size_t i = probabilities.size() - 8000 / kVadFrameSamples; i < probabilities.size(); ++i) {
    tail_max = std::max(tail_max, probabilities[i]);
  }
  EXPECT_LT(tail_max, 0.1f);
}

TEST_F(SileroDetector, ResetAndFreshDetectorsReproduceTheSameScores) {
  ASSERT_FALSE(speech_->empty());
  const std::vector<float> excerpt(speech_->begin() + 24000, speech_->begin() + 24000 + 20 * kVadFrameSamples);
  auto first = create_vad_detector(0.25f);
  auto second = create_vad_detector(0.25f);
  ASSERT_TRUE(first && second);
  const auto a = frame_probabilities(*first, excerpt);
  EXPECT_EQ(frame_probabilities(*second, excerpt), a);
  reset_vad_detector(*first);
  EXPECT_EQ(frame_probabilities(*first, excerpt), a);
  // Without a reset, the state carried over changes the scores of the same frames.
  EXPECT_NE(frame_probabilities(*first, excerpt), a);
}

TEST_F(SileroDetector, ShortFrameIsPaddedNotOverread) {
  auto detector = create_vad_detector(0.5f);
  ASSERT_TRUE(detector);
  const std::vector<float> short_frame(100, 0.0f);
  const auto result = vad_evaluate_frame(*detector, short_frame);
  EXPECT_LT(result.probability, 0.1f);
  EXPECT_FALSE(result.is_speech);
}

}  // namespace
