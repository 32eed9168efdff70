// Auto-stop on a scripted detector: when it fires, when it must not, and that every recording on
// a shared stream is judged afresh with its own flag.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

#include "audio/internal/auto_stop.h"
#include "audio/internal/recording.h"
#include "audio_fixture.h"
#include "core/log.h"
#include "vad/internal/vad_seam.h"

namespace kavel {
namespace {

using namespace test_support;

// Frames with a peak above 0.1 are speech to the scripted model.
class AutoStop : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    install_peak_vad_model();
    ends_ = 0;
  }
  void TearDown() override {
    AudioTest::TearDown();
    install_scripted_vad_model(std::nullopt);
  }

  std::atomic<int>& ends_ = counted_calls_up().session_ends;
};

const std::vector<float> kSpeech(512, 0.5f);
const std::vector<float> kSilence(512, 0.0f);

void feed(AutoStopState& state, const std::vector<float>& frame, int times) {
  for (int i = 0; i < times; ++i) vad_auto_stop_feed(state, frame);
}

TEST_F(AutoStop, FiresOnTheFortySeventhSilentFrameAfterSpeech) {
  LogCapture logs;
  auto state = create_auto_stop_state(0.25f, 1.5f, true);
  rearm_auto_stop(state, true);
  feed(state, kSpeech, 3);
  feed(state, kSilence, 46);
  EXPECT_FALSE(state.fired);
  EXPECT_TRUE(vad_auto_stop_feed(state, kSilence));
  ASSERT_TRUE(eventually([&] { return ends_.load() == 1; }));
  bool logged = false;
  for (const auto& record : logs.records()) {
    if (record.message == "VAD: Auto-stop triggered after 1.5 seconds of silence in toggle mode") {
      logged = record.field("silence_ms") == "1504";
    }
  }
  EXPECT_TRUE(logged);
  feed(state, kSilence, 100);  // latched: the ending session's tail fires nothing more
  EXPECT_EQ(ends_.load(), 1);
}

TEST_F(AutoStop, DoesNotFireWithoutSpeechWithoutTheFlagOrAfterSpeechReturns) {
  struct Case {
    const char* name;
    bool auto_stop;
    std::vector<std::pair<bool, int>> frames;  // speech?, count
  };
  const Case cases[] = {
      {"silent from the start", true, {{false, 500}}},
      {"flag off", false, {{true, 3}, {false, 500}}},
      {"1.4 s of silence, then speech again", true, {{true, 3}, {false, 43}, {true, 1}, {false, 46}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto state = create_auto_stop_state(0.25f, 1.5f, true);
    rearm_auto_stop(state, c.auto_stop);
    for (const auto& [speech, count] : c.frames) feed(state, speech ? kSpeech : kSilence, count);
    EXPECT_FALSE(state.fired);
  }
}

TEST_F(AutoStop, KeepsThePartialFrame) {
  auto state = create_auto_stop_state(0.25f, 1.5f, true);
  vad_auto_stop_feed(state, std::vector<float>(1300, 0.0f));
  EXPECT_EQ(state.pending.size(), 276u);
  EXPECT_EQ(state.silence_samples, 1024u);
}

TEST_F(AutoStop, FaintFramesCountAsSpeechByEnergyAndProbability) {
  // A frame peaking at 0.01 reaches the model boosted 32 times; the model's faint 0.05 passes
  // the probability threshold of sensitivity 3 (0.04), not the plain one (0.12).
  install_scripted_vad_model(ScriptedVadModel{
      .probability = [](std::span<const float> frame, std::size_t) { return frame[0] > 0.3f ? 0.05f : 0.0f; },
      .creation_error = std::nullopt});
  auto state = create_auto_stop_state(0.25f, 3.0f, true);
  vad_auto_stop_feed(state, std::vector<float>(512, 0.01f));
  EXPECT_TRUE(state.speech_seen);
  auto plain = create_auto_stop_state(0.25f, 3.0f, false);  // thresholds 0.0012 and 0.12
  vad_auto_stop_feed(plain, std::vector<float>(512, 0.01f));
  EXPECT_FALSE(plain.speech_seen);
}

// Through the processor: a second recording on the same stream stops again, and a recording
// started without auto-stop is never cut, whatever the stream was opened with.
TEST_F(AutoStop, EveryRecordingIsJudgedWithItsOwnFlag) {
  fake::set_capture_devices({mic("Desk", 16000, 1, true)});
  auto record = [&](bool auto_stop) {
    EXPECT_TRUE(begin_recording(audio_, std::nullopt, auto_stop));
    const std::size_t before = preroll_size(audio_);
    for (int i = 0; i < 3; ++i) deliver_floats(kSpeech);
    for (int i = 0; i < 60; ++i) deliver_floats(kSilence);
    EXPECT_TRUE(eventually([&] { return preroll_size(audio_) == before + 63 * 512; }));
    finalize_recording(audio_);
  };
  record(true);
  ASSERT_TRUE(eventually([&] { return ends_.load() == 1; }));
  record(true);
  ASSERT_TRUE(eventually([&] { return ends_.load() == 2; }));
  record(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ends_.load(), 2);
  EXPECT_EQ(fake::capture_streams().size(), 1u);
}

}  // namespace
}  // namespace kavel
