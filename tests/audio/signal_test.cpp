// The processor's signal steps (downmix, DC filter, meter, bounded buffers) and the thread
// around them on the fake microphone.
#include <gtest/gtest.h>

#include <cmath>

#include "audio/internal/processor.h"
#include "audio/internal/recording.h"
#include "audio_fixture.h"
#include "core/clock.h"
#include "support/events.h"

namespace kavel {
namespace {

using namespace test_support;

TEST(Downmix, ChannelRules) {
  struct Case {
    const char* name;
    std::vector<float> interleaved;
    std::uint16_t channels;
    std::vector<float> mono;
  };
  const Case cases[] = {
      {"mono passes", {0.1f, -0.2f}, 1, {0.1f, -0.2f}},
      {"stereo averages", {0.2f, 0.4f}, 2, {0.3f}},
      {"dead left: the right alone", {0.0005f, 0.3f}, 2, {0.3f}},
      {"dead right: the left alone", {0.3f, 0.0005f}, 2, {0.3f}},
      {"opposite polarity: left wins near-ties", {0.3f, -0.4f}, 2, {0.3f}},
      {"opposite polarity: a much louder right wins", {0.2f, -0.31f}, 2, {-0.31f}},
      {"four channels: the mean", {0.1f, 0.2f, 0.3f, 0.4f}, 4, {0.25f}},
      {"a trailing partial frame is dropped", {0.2f, 0.2f, 0.4f, 0.4f, 0.6f, 0.6f, 0.9f}, 2, {0.2f, 0.4f, 0.6f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto mono = downmix_to_mono(c.interleaved, c.channels);
    ASSERT_EQ(mono.size(), c.mono.size());
    for (std::size_t i = 0; i < mono.size(); ++i) EXPECT_FLOAT_EQ(mono[i], c.mono[i]);
  }
}

TEST(DcFilter, CoefficientAndCarryOver) {
  EXPECT_NEAR(dc_filter_coefficient(48000), 0.99018f, 1e-5);
  EXPECT_NEAR(dc_filter_coefficient(44100), 0.98931f, 1e-5);
  EXPECT_NEAR(dc_filter_coefficient(16000), 0.97055f, 1e-5);
  EXPECT_EQ(dc_filter_coefficient(8000), 0.95f);

  // A constant offset decays; splitting the input into packets changes nothing.
  std::vector<float> whole(2000, 0.5f);
  SignalState one;
  remove_dc(whole, 0.99f, one);
  EXPECT_FLOAT_EQ(whole[0], 0.5f);
  EXPECT_LT(std::fabs(whole.back()), 0.001f);
  std::vector<float> first(700, 0.5f), second(1300, 0.5f);
  SignalState split;
  remove_dc(first, 0.99f, split);
  remove_dc(second, 0.99f, split);
  EXPECT_FLOAT_EQ(second.back(), whole.back());
}

TEST(LevelMeter, SilenceStaysAtZeroAndSpeechRisesFast) {
  SignalState state;
  const std::vector<float> silence(480, 0.0f);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(update_level_meter(silence, state), 0.0f);
  EXPECT_FLOAT_EQ(state.noise_floor, 0.0001f);  // fell to its lower clamp
  std::vector<float> loud(480);
  for (std::size_t i = 0; i < loud.size(); ++i) loud[i] = 0.2f * std::sin(0.1f * static_cast<float>(i));
  const float attack = update_level_meter(loud, state);
  EXPECT_GT(attack, 0.8f);
  EXPECT_LE(attack, 1.0f);
  const float release = update_level_meter(silence, state);
  EXPECT_NEAR(release, 0.82f * attack, 1e-6);
}

TEST(Buffers, PrerollAndRecordingKeepTheNewest) {
  PreRollBuffer preroll;
  preroll.max_len = 4;
  const float samples[] = {1, 2, 3, 4, 5, 6};
  push_preroll(preroll, samples);
  EXPECT_EQ(std::vector<float>(preroll.ring.begin(), preroll.ring.end()), (std::vector<float>{3, 4, 5, 6}));

  std::deque<float> recording(kRecordingMaxSamples - 2, 0.0f);
  push_recording(recording, samples);
  EXPECT_EQ(recording.size(), kRecordingMaxSamples);
  EXPECT_EQ(recording.back(), 6.0f);
  EXPECT_EQ(recording[kRecordingMaxSamples - 6], 1.0f);

  PreRollBuffer small;
  small.ring.assign(3000, 0.25f);
  EXPECT_EQ(copy_preroll_tail(small).size(), 3000u);
  PreRollBuffer full;
  for (std::size_t i = 0; i < 20000; ++i) full.ring.push_back(static_cast<float>(i));
  const auto tail = copy_preroll_tail(full);
  ASSERT_EQ(tail.size(), 8000u);
  EXPECT_EQ(tail.front(), 12000.0f);
  EXPECT_EQ(tail.back(), 19999.0f);
}

class Processor : public AudioTest {};

TEST_F(Processor, FillsThePrerollAlwaysAndTheRecordingOnlyWhileRecording) {
  fake::set_capture_devices({mic("Desk", 48000, 2, true)});
  ASSERT_TRUE(ensure_warm_stream(audio_, std::nullopt));
  const std::vector<float> packet(960, 0.1f);  // 10 ms of 48 kHz stereo
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(deliver_floats(packet));
  // 100 ms at 48 kHz: four whole chunks of 1024 converted so far.
  ASSERT_TRUE(eventually([&] { return preroll_size(audio_) >= 4 * 341; }));
  EXPECT_EQ(recording_size(audio_), 0u);
  EXPECT_TRUE(fake::emitted_events().empty());  // no "audio-level" without a recording

  ASSERT_TRUE(begin_recording(audio_, std::nullopt, false));
  const std::size_t seeded = recording_size(audio_);
  EXPECT_EQ(seeded, preroll_size(audio_));  // less than 500 ms so far: all of it
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(deliver_floats(packet));
  ASSERT_TRUE(eventually([&] { return recording_size(audio_) > seeded; }));
  finalize_recording(audio_);
  close_engine(audio_);  // the flush adds the converter's rest to the ring
  EXPECT_NEAR(static_cast<double>(preroll_size(audio_)), 20 * 160.0, 2.0);
}

TEST_F(Processor, AudioLevelWaitsThirtyMillisecondsBetweenEvents) {
  VirtualClock clock;
  fake::set_capture_devices({mic("Desk", 16000, 1, true)});
  ASSERT_TRUE(ensure_warm_stream(audio_, std::nullopt));
  ASSERT_TRUE(begin_recording(audio_, std::nullopt, false));
  const std::vector<float> packet(160, 0.2f);
  auto levels = [] { return event_payloads("audio-level").size(); };
  auto delivered_and_processed = [&](std::size_t expected_preroll) {
    EXPECT_TRUE(deliver_floats(packet));
    return eventually([&] { return preroll_size(audio_) == expected_preroll; });
  };
  ASSERT_TRUE(delivered_and_processed(160));
  EXPECT_EQ(levels(), 0u);  // the thread started less than 30 ms ago
  clock.advance(std::chrono::milliseconds(30));
  ASSERT_TRUE(delivered_and_processed(320));
  EXPECT_EQ(levels(), 1u);
  clock.advance(std::chrono::milliseconds(29));
  ASSERT_TRUE(delivered_and_processed(480));
  EXPECT_EQ(levels(), 1u);
  clock.advance(std::chrono::milliseconds(1));
  ASSERT_TRUE(delivered_and_processed(640));
  EXPECT_EQ(levels(), 2u);
}

}  // namespace
}  // namespace kavel
