// Long recordings: where the voice-activity cuts fall (with a scripted detector whose speech
// probability is the level of each frame), and how the pieces are recognised and joined.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "core/log.h"
#include "transcribe/internal/engine_settings.h"
#include "transcribe/internal/long_recording.h"
#include "vad/vad.h"
#include "vad/internal/vad_seam.h"

namespace {

using namespace kavel;

constexpr std::size_t kSecond = 16000;

// Stretches of constant level; with the scripted detector the level is the frame's probability.
std::vector<float> recording(std::initializer_list<std::pair<double, float>> stretches) {
  std::vector<float> samples;
  for (const auto& [seconds, level] : stretches) samples.insert(samples.end(), static_cast<std::size_t>(seconds * kSecond), level);
  return samples;
}

std::vector<std::size_t> sizes(const std::vector<std::vector<float>>& chunks) {
  std::vector<std::size_t> out;
  for (const auto& c : chunks) out.push_back(c.size());
  return out;
}

class LongRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    install_scripted_vad_model(ScriptedVadModel{
        .probability = [this](std::span<const float> frame, std::size_t since_reset) {
          if (since_reset == 0) ++fresh_frames_;
          return frame[0];
        },
        .creation_error = std::nullopt});
  }
  void TearDown() override { install_scripted_vad_model(std::nullopt); }

  // Checks the pieces cover the recording in order, then returns their sizes.
  std::vector<std::size_t> split(const std::vector<float>& samples) {
    const auto chunks = split_at_voice_pauses(samples);
    std::vector<float> joined;
    for (const auto& c : chunks) joined.insert(joined.end(), c.begin(), c.end());
    EXPECT_EQ(joined, samples);
    return sizes(chunks);
  }

  std::size_t fresh_frames_ = 0;  // frames a new or reset detector evaluated first
};

TEST_F(LongRecording, OneSecondPauseAfterTwelveSecondsCutsAtTheEleventhSilentFrame) {
  const auto samples = recording({{12, 0.9f}, {1, 0.0f}, {17, 0.9f}});
  // The pause starts with frame 375; its 11th silent frame is frame 385, ending at 386 * 512.
  EXPECT_EQ(split(samples), (std::vector<std::size_t>{386 * 512, samples.size() - 386 * 512}));
  EXPECT_EQ(fresh_frames_, 2u);  // the detector was reset at the cut
}

TEST_F(LongRecording, PauseCutsOnlyOnceThePieceIsTenSecondsOld) {
  // Silence from 8 s to 11 s: the first frame starting at or after 10 s (frame 313) ends the piece.
  const auto late = recording({{8, 0.9f}, {3, 0.0f}, {19, 0.9f}});
  EXPECT_EQ(split(late).front(), 314u * 512);
  // A pause that ends before 10 s does not cut: the piece runs on to the forced cut at 20 s.
  const auto early = recording({{6, 0.9f}, {3, 0.0f}, {21, 0.9f}});
  EXPECT_EQ(split(early), (std::vector<std::size_t>{20 * kSecond, 10 * kSecond}));
}

TEST_F(LongRecording, ContinuousSpeechIsCutAtTheQuietestFrameOfTheLastFourSeconds) {
  auto samples = recording({{60, 0.9f}});
  const auto sixty = split(samples);
  EXPECT_EQ(sixty, (std::vector<std::size_t>{20 * kSecond, 20 * kSecond, 20 * kSecond}));

  // A softer frame at 22.5 s (still speech) becomes the cut point; of two equally soft frames
  // the earlier wins.
  std::fill_n(samples.begin() + 704 * 512, 512, 0.5f);
  std::fill_n(samples.begin() + 708 * 512, 512, 0.5f);
  EXPECT_EQ(split(samples).front(), 704u * 512);
}

TEST_F(LongRecording, WithoutADetectorTheRecordingIsCutEveryTwentyFourSeconds) {
  install_scripted_vad_model(ScriptedVadModel{.probability = {}, .creation_error = "no model"});
  EXPECT_EQ(split(recording({{50, 0.9f}})), (std::vector<std::size_t>{24 * kSecond, 24 * kSecond, 2 * kSecond}));
}

TEST_F(LongRecording, PartialLastFrameStaysInTheLastPiece) {
  auto samples = recording({{30, 0.9f}});
  samples.resize(samples.size() + 100, 0.9f);
  EXPECT_EQ(split(samples).back(), 10 * kSecond + 100);
}

// Records what the recogniser is given and answers from a script.
struct ScriptedRecognizer {
  std::vector<std::expected<std::string, std::string>> answers;
  std::vector<std::vector<float>> seen;

  ChunkRecognizer fn() {
    return [this](std::span<const float> gained) -> std::expected<std::string, std::string> {
      seen.emplace_back(gained.begin(), gained.end());
      return answers.at(seen.size() - 1);
    };
  }
};

TEST_F(LongRecording, TwentyFourSecondsGoThroughWholeOneSampleMoreIsCut) {
  LogCapture logs;
  ScriptedRecognizer whole{{std::string("all of it")}, {}};
  const std::vector<float> exact(24 * kSecond, 0.1f);
  EXPECT_EQ(transcribe_in_chunks(exact, 1.5f, whole.fn()), "all of it");
  EXPECT_EQ(whole.seen, (std::vector<std::vector<float>>{apply_soft_speech_gain(exact, 1.5f)}));
  EXPECT_EQ(fresh_frames_, 0u);  // no detector for a recording that is not long

  ScriptedRecognizer cut{{std::string(" first "), std::string(""), std::string("third")}, {}};
  auto longer = recording({{12, 0.9f}, {1, 0.0f}, {12, 0.9f}, {1, 0.0f}, {11, 0.9f}});
  EXPECT_EQ(transcribe_in_chunks(longer, 2.5f, cut.fn()), "first third");
  ASSERT_EQ(cut.seen.size(), 3u);
  const auto chunks = split_at_voice_pauses(longer);
  for (std::size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(cut.seen[i], apply_soft_speech_gain(chunks[i], 2.5f));

  std::size_t completed = 0;
  for (const auto& r : logs.records()) {
    if (r.message == "Completed inference for audio chunk") {
      ++completed;
      EXPECT_EQ(r.field("total_chunks"), "3");
    }
    if (r.message == "Audio partitioned into VAD pause segments") {
      EXPECT_EQ(r.field("chunks_count"), "3");
    }
    if (r.message.starts_with("Long dictation session detected")) {
      EXPECT_EQ(r.field("duration_secs"), "37.0");
    }
  }
  EXPECT_EQ(completed, 3u);  // the empty second text is logged too
}

TEST_F(LongRecording, FirstRecognitionErrorEndsTheWholeRun) {
  ScriptedRecognizer failing{{std::string("one"), std::string("two"), std::unexpected(std::string("decoder broke")),
                              std::string("four")},
                             {}};
  const auto samples = recording({{12, 0.9f}, {1, 0.0f}, {12, 0.9f}, {1, 0.0f}, {12, 0.9f}, {1, 0.0f}, {12, 0.9f}});
  const auto result = transcribe_in_chunks(samples, 1.5f, failing.fn());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "decoder broke");
  EXPECT_EQ(failing.seen.size(), 3u);
}

TEST(SoftGainSensitivity, FromWhisperModeSettings) {
  EngineSettings settings;
  settings.whisper_mode = true;
  settings.whisper_sensitivity = 2.5f;
  EXPECT_FLOAT_EQ(soft_gain_sensitivity(settings), 2.5f);
  settings.whisper_mode = false;
  EXPECT_FLOAT_EQ(soft_gain_sensitivity(settings), 1.0f);
  EXPECT_FLOAT_EQ(soft_gain_sensitivity(std::nullopt), 1.5f);
}

}  // namespace
