// The end-of-session analysis on the embedded Silero model: frames scored ahead during the
// session end's tail give the outcome, and the log lines, of a scan of the whole recording.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <cstring>
#include <random>
#include <variant>

#include "audio/audio.h"
#include "audio_fixture.h"
#include "core/log.h"
#include "support/speech.h"

namespace kavel {
namespace {

using test_support::vad_log_lines;

constexpr std::size_t kTail = 4000;  // 250 ms recorded after the key was released

std::vector<float> with_noise(std::vector<float> samples, float amplitude) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-amplitude, amplitude);
  for (float& x : samples) x += noise(random);
  return samples;
}

std::vector<float> click_in_silence() {
  std::vector<float> samples(48000, 0.0f);
  std::fill_n(samples.begin() + 20000, 3, 0.003f);
  return samples;
}

std::string outcome(const RecordingAnalysis& analysis) {
  if (std::holds_alternative<TooShort>(analysis)) return "too short";
  if (std::holds_alternative<NoSpeech>(analysis)) return "no speech";
  const auto& speech = std::get<Speech>(analysis);
  return fmt::format("speech: {} samples, {} speech frames", speech.samples.size(), speech.speech_frames);
}

TEST(AnalysisOnSilero, ScoringAheadGivesTheOutcomeOfAFullScan) {
  const auto sentence = test::synthesize_speech("Please send the report to the team by Friday.", 0.5, 0.4);
  const auto second = test::synthesize_speech("And book the room.", 0.0, 0.4);
  ASSERT_GT(sentence.size(), 32000u) << "espeak-ng or sox did not produce speech";
  auto with_pause = sentence;
  with_pause.resize(sentence.size() + 16000, 0.0f);
  with_pause.insert(with_pause.end(), second.begin(), second.end());
  auto quiet = sentence;
  for (float& x : quiet) x *= 0.02f;

  struct Case {
    const char* name;
    std::vector<float> recording;
    float sensitivity;
    const char* expected;  // the outcome's kind
  };
  const Case cases[] = {
      {"speech", with_noise(sentence, 0.001f), 1.5f, "speech"},
      {"speech with a pause", with_noise(with_pause, 0.001f), 1.5f, "speech"},
      {"quiet speech, whisper mode", with_noise(quiet, 0.0002f), 2.5f, "speech"},
      {"room noise", with_noise(std::vector<float>(48000, 0.0f), 0.0004f), 1.5f, "speech"},
      {"a click in silence", click_in_silence(), 1.5f, "no speech"},
      {"a tap", with_noise(std::vector<float>(4500, 0.0f), 0.01f), 1.5f, "too short"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto gained = apply_soft_speech_gain(c.recording, c.sensitivity);
    LogCapture full_logs;
    const auto full = analyze_recording(gained, 0.25f);
    const auto full_lines = vad_log_lines(full_logs);
    ASSERT_TRUE(full) << full.error();
    EXPECT_EQ(outcome(*full).substr(0, std::string_view(c.expected).size()), c.expected);

    const std::span<const float> before_tail = std::span(c.recording).first(c.recording.size() - kTail);
    auto ahead = score_recording_ahead(before_tail, c.sensitivity, 0.25f, mono_now() + std::chrono::hours(1));
    // The tail brings nothing louder, so the frames scored ahead saw the analysis's own input.
    ASSERT_EQ(ahead.frames.size(), before_tail.size() / kVadFrameSamples);
    ASSERT_EQ(std::memcmp(ahead.gained.data(), gained.data(), ahead.gained.size() * sizeof(float)), 0);

    LogCapture logs;
    const auto result = analyze_recording(gained, 0.25f, std::move(ahead));
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(outcome(*result), outcome(*full));
    if (std::holds_alternative<Speech>(*full)) {
      EXPECT_EQ(std::get<Speech>(*result).samples, std::get<Speech>(*full).samples);
    }
    EXPECT_EQ(vad_log_lines(logs), full_lines);
  }
}

}  // namespace
}  // namespace kavel
