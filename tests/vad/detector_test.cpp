// The detector's logic with the scripted stand-in model: threshold, reset, creation failure.
#include <gtest/gtest.h>

#include <vector>

#include "core/log.h"
#include "vad/vad.h"
#include "vad/internal/vad_seam.h"

namespace {

using namespace kavel;

TEST(ScriptedVad, ThresholdIsInclusiveAndResetRestartsTheCount) {
  install_scripted_vad_model(ScriptedVadModel{
      .probability = [](std::span<const float>, std::size_t n) { return n == 0 ? 0.45f : 0.44f; },
      .creation_error = std::nullopt});
  LogCapture logs;
  auto detector = create_vad_detector(0.45f);
  ASSERT_TRUE(detector);
  const std::vector<float> frame(kVadFrameSamples, 0.0f);
  EXPECT_TRUE(vad_evaluate_frame(*detector, frame).is_speech);
  EXPECT_FALSE(vad_evaluate_frame(*detector, frame).is_speech);
  reset_vad_detector(*detector);
  EXPECT_TRUE(vad_evaluate_frame(*detector, frame).is_speech);
  install_scripted_vad_model(std::nullopt);

  const auto records = logs.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front().message, "Initialized Silero VAD detector (16 kHz, 512-sample frames)");
  EXPECT_EQ(records.front().field("threshold"), "0.45");
  EXPECT_EQ(records.back().message, "VAD 512-frame evaluated");
  EXPECT_EQ(records.back().field("is_speech"), "true");
}

TEST(ScriptedVad, CreationFailureIsReported) {
  install_scripted_vad_model(ScriptedVadModel{.probability = {}, .creation_error = "model rejected"});
  const auto detector = create_vad_detector(0.25f);
  install_scripted_vad_model(std::nullopt);
  ASSERT_FALSE(detector);
  EXPECT_EQ(detector.error(), "model rejected");
}

}  // namespace
