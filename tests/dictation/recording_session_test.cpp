// Recording control, the end-of-session analysis and the session end, on the fake microphone
// and a scripted detector: frames peaking above 0.1 are speech.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include <fmt/format.h>

#include "audio/audio.h"
#include "audio/internal/recording.h"
#include "audio/audio_fixture.h"
#include "core/log.h"
#include "dictation/dictation.h"
#include "dictation/internal/session_flags.h"
#include "dictation/internal/session_end.h"
#include "support/events.h"
#include "dictation/internal/job.h"
#include "vad/internal/vad_seam.h"

namespace kavel {
namespace {

using namespace test_support;

// A square wave passes the DC filter almost unchanged.
std::vector<float> square(std::size_t n, float amplitude) {
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = (i / 4) % 2 == 0 ? amplitude : -amplitude;
  return s;
}

// ---- analysis ----

class Analysis : public ::testing::Test {
 protected:
  void SetUp() override { install_peak_vad_model(); }
  void TearDown() override { install_scripted_vad_model(std::nullopt); }
};

TEST_F(Analysis, TrimsToTheSpeechWithMargins) {
  struct Case {
    const char* name;
    std::size_t length;
    std::size_t speech_from, speech_to;  // a loud square wave there, faint hum elsewhere
    std::size_t start, end;
  };
  const Case cases[] = {
      {"frames 31 to 62 of 5 s", 80000, 15872, 32256, 12672, 35456},
      {"speech in the first frame", 16000, 0, 512, 0, 3712},
      {"speech in the last, shorter frame", 10100, 9728, 10100, 6528, 10100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> samples(c.length, 0.002f);
    const auto speech = square(c.speech_to - c.speech_from, 0.5f);
    std::ranges::copy(speech, samples.begin() + static_cast<std::ptrdiff_t>(c.speech_from));
    if (c.start < c.speech_from) samples[c.start] = 0.003f;  // marks where the kept part begins
    auto result = analyze_recording(samples, 0.25f);
    ASSERT_TRUE(result.has_value());
    ASSERT_TRUE(std::holds_alternative<Speech>(*result));
    const auto& kept = std::get<Speech>(*result).samples;
    ASSERT_EQ(kept.size(), c.end - c.start);
    EXPECT_EQ(kept.front(), samples[c.start]);
  }
}

TEST_F(Analysis, RejectsShortSilentAndNoiseOnlyRecordings) {
  EXPECT_TRUE(std::holds_alternative<TooShort>(*analyze_recording(std::vector<float>(4799, 0.5f), 0.25f)));
  EXPECT_TRUE(std::holds_alternative<NoSpeech>(*analyze_recording(std::vector<float>(32000, 0.0f), 0.25f)));
  // Faint hiss without speech frames: soft energy keeps the whole recording...
  const auto hiss = analyze_recording(square(32000, 0.004f), 0.25f);
  ASSERT_TRUE(std::holds_alternative<Speech>(*hiss));
  EXPECT_EQ(std::get<Speech>(*hiss).samples.size(), 32000u);
  // ...quieter still, it is no speech.
  EXPECT_TRUE(std::holds_alternative<NoSpeech>(*analyze_recording(square(32000, 0.0009f), 0.25f)));
  install_scripted_vad_model(ScriptedVadModel{.probability = {}, .creation_error = "no model"});
  EXPECT_EQ(analyze_recording(square(32000, 0.5f), 0.25f).error(), "no model");
}

TEST_F(Analysis, FramesScoredAheadAreTakenOnlyWhereTheyFit) {
  std::atomic<std::size_t> scored{0};
  install_scripted_vad_model(ScriptedVadModel{
      .probability = [&](std::span<const float> frame, std::size_t) {
        ++scored;
        return signal_levels(frame).peak > 0.1f ? 1.0f : 0.0f;
      },
      .creation_error = std::nullopt});
  // 1 s of hum, 1 s of speech, 1 s of hum; the session end scores all but the last 250 ms.
  std::vector<float> recording(16000, 0.002f);
  std::ranges::copy(square(16000, 0.5f), std::back_inserter(recording));
  recording.resize(48000, 0.002f);
  const std::size_t all_frames = 94, ahead_frames = (48000 - 4000) / 512;
  auto loud_tail = recording;
  std::ranges::fill(std::span(loud_tail).last(2000), 0.9f);
  const std::vector<float> later_start(recording.begin() + 512, recording.end());

  struct Case {
    const char* name;
    const std::vector<float>& final_recording;
    float ahead_sensitivity, ahead_threshold;
    bool in_time;
    std::size_t scored_after;
  };
  const Case cases[] = {
      {"the tail brought nothing louder", recording, 1.5f, 0.25f, true, all_frames - ahead_frames},
      {"no time to score ahead", recording, 1.5f, 0.25f, false, all_frames},
      {"a louder tail changes the gain", loud_tail, 1.5f, 0.25f, true, all_frames},
      {"another sensitivity, the same gain at this level", recording, 2.0f, 0.25f, true, all_frames - ahead_frames},
      {"another threshold", recording, 1.5f, 0.5f, true, all_frames},
      {"the recording lost its start", later_start, 1.5f, 0.25f, true, all_frames - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto gained = apply_soft_speech_gain(c.final_recording, 1.5f);
    LogCapture full_logs;
    const auto full = analyze_recording(gained, 0.25f);
    const auto full_lines = vad_log_lines(full_logs);

    const auto deadline = c.in_time ? mono_now() + std::chrono::hours(1) : mono_now();
    auto ahead = score_recording_ahead(std::span(recording).first(48000 - 4000), c.ahead_sensitivity,
                                       c.ahead_threshold, deadline);
    EXPECT_EQ(ahead.frames.size(), c.in_time ? ahead_frames : 0u);
    scored = 0;
    LogCapture logs;
    const auto result = analyze_recording(gained, 0.25f, std::move(ahead));
    EXPECT_EQ(scored.load(), c.scored_after);
    ASSERT_TRUE(full && result);
    ASSERT_TRUE(std::holds_alternative<Speech>(*full) && std::holds_alternative<Speech>(*result));
    EXPECT_EQ(std::get<Speech>(*result).samples, std::get<Speech>(*full).samples);
    EXPECT_EQ(std::get<Speech>(*result).speech_frames, std::get<Speech>(*full).speech_frames);
    EXPECT_EQ(vad_log_lines(logs), full_lines);
  }
}

// ---- recording control and the session end ----

class Session : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    install_peak_vad_model();
    fake::add_window("overlay");
    (void)platform::show_window("overlay");
    fake::set_capture_devices({mic("Desk", 16000, 1, true)});
    static auto [sender, receiver] = make_channel<TranscriptionJob>();
    init_transcription_job_sender(sender);
    jobs_ = &receiver;
    DICTATION_ACTIVE.store(false);
    // The registered state outlives each test when the whole program runs in one process.
    audio_.is_recording->store(false);
    (*audio_.preroll->lock())->ring.clear();
    (*audio_.recording->lock())->clear();
  }
  void TearDown() override {
    AudioTest::TearDown();
    close_engine(audio_);
    install_scripted_vad_model(std::nullopt);
  }

  // What the session start does before it begins recording.
  std::expected<void, std::string> start_session() {
    DICTATION_ACTIVE.store(true);
    return begin_recording(audio_, std::nullopt, false, DICTATION_SESSION_SERIAL.fetch_add(1) + 1);
  }
  void speak(std::size_t samples, float amplitude) {
    const std::size_t before = preroll_size(audio_);
    const auto wave = square(samples, amplitude);
    for (std::size_t i = 0; i < samples; i += 160) deliver_floats(std::span(wave).subspan(i, 160));
    ASSERT_TRUE(eventually([&] { return preroll_size(audio_) == before + samples; }));
  }
  static bool emitted_state(std::string_view state) {
    return std::ranges::count(event_payloads("dictation-state"), fmt::format(R"({{"state":"{}"}})", state)) > 0;
  }
  bool overlay_hidden() { return !fake::window_state("overlay")->visible; }

  // Uses the registered state, as the session end does.
  AudioState& audio_ = register_audio_state();
  TranscriptionJobReceiver* jobs_ = nullptr;
};

TEST_F(Session, BeginTwiceKeepsTheRunningRecording) {
  LogCapture logs;
  ASSERT_TRUE(begin_recording(audio_, std::nullopt, false));
  speak(1600, 0.5f);
  ASSERT_TRUE(begin_recording(audio_, std::nullopt, false));
  EXPECT_TRUE(logs.contains_text("Recording is already running"));
  EXPECT_EQ(recording_size(audio_), 1600u);
  finalize_recording(audio_);
  EXPECT_EQ(take_recorded_samples(audio_).size(), 1600u);
}

TEST_F(Session, TheRecordingIsSeededWithTheLast500Milliseconds) {
  ASSERT_TRUE(ensure_warm_stream(audio_, std::nullopt));
  speak(12000, 0.1f);
  ASSERT_TRUE(begin_recording(audio_, std::nullopt, false));
  EXPECT_EQ(recording_size(audio_), 8000u);
  finalize_recording(audio_);
  const auto events_before = fake::emitted_events().size();
  finalize_recording(audio_);  // not recording: nothing at all
  EXPECT_EQ(fake::emitted_events().size(), events_before);
}

TEST_F(Session, EndQueuesTheTrimmedSpeech) {
  ASSERT_TRUE(start_session());
  speak(8000, 0.001f);
  speak(16000, 0.5f);
  speak(8000, 0.001f);
  end_dictation_session();
  const auto job = jobs_->recv();
  ASSERT_TRUE(job.has_value());
  EXPECT_NEAR(static_cast<double>(job->samples.size()), 16000 + 2 * 3200, 1024);
  EXPECT_TRUE(emitted_state("transcribing"));
  EXPECT_FALSE(audio_.is_recording->load());
  end_dictation_session();  // already ended: nothing more
  EXPECT_EQ(std::ranges::count(event_payloads("dictation-state"), R"({"state":"transcribing"})"), 1);
}

TEST_F(Session, WhatWasRecordedBeforeTheTailIsScoredDuringIt) {
  const auto ending_thread = std::this_thread::get_id();
  const auto scored_there = std::make_shared<std::atomic<std::size_t>>(0);
  install_scripted_vad_model(ScriptedVadModel{
      .probability = [ending_thread, scored_there](std::span<const float> frame, std::size_t) {
        if (std::this_thread::get_id() == ending_thread) ++*scored_there;
        return signal_levels(frame).peak > 0.1f ? 1.0f : 0.0f;
      },
      .creation_error = std::nullopt});
  ASSERT_TRUE(start_session());
  speak(8000, 0.001f);
  speak(16000, 0.5f);
  speak(8000, 0.001f);
  end_dictation_session();
  ASSERT_TRUE(jobs_->recv().has_value());
  EXPECT_EQ(scored_there->load(), 32000u / 512);  // every whole frame; the finisher scores the rest
}

TEST_F(Session, AStartThatFailedHandsOnNothing) {
  ASSERT_TRUE(start_session());
  speak(16000, 0.5f);
  end_dictation_session();
  ASSERT_TRUE(jobs_->recv().has_value());

  fake::set_capture_devices({});
  close_engine(audio_);
  ASSERT_FALSE(start_session());
  end_dictation_session();
  ASSERT_TRUE(eventually([&] { return emitted_state("idle"); }));
  EXPECT_TRUE(overlay_hidden());
  EXPECT_EQ(recording_size(audio_), 16000u);  // the old recording stays for saving, not resent
}

TEST_F(Session, AMicrophoneLostMidwayStillHandsOnWhatWasRecorded) {
  ASSERT_TRUE(start_session());
  speak(16000, 0.5f);
  ASSERT_TRUE(fake::raise_capture_error({platform::CaptureErrorKind::DeviceNotAvailable, "Entity killed"}));
  end_dictation_session();
  const auto job = jobs_->recv();
  ASSERT_TRUE(job.has_value());
  EXPECT_GE(job->samples.size(), 16000u);
}

TEST_F(Session, AMicrophoneLostMidwayShowsTheNoticeThenClosesTheOverlay) {
  connect_capture_to_sessions();
  ASSERT_TRUE(start_session());
  speak(1600, 0.5f);
  ASSERT_TRUE(fake::raise_capture_error({platform::CaptureErrorKind::DeviceNotAvailable, "Entity killed"}));
  EXPECT_TRUE(emitted_state("mic_disconnected"));
  ASSERT_TRUE(eventually([&] { return emitted_state("idle"); }));
  EXPECT_TRUE(overlay_hidden());
}

TEST_F(Session, AStartDuringTheEndsTailRecordsAfresh) {
  ASSERT_TRUE(start_session());
  speak(16000, 0.5f);
  std::thread ending([] { end_dictation_session(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // inside the 250 ms tail
  ASSERT_TRUE(start_session());
  ending.join();
  const auto first = jobs_->recv();
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(audio_.is_recording->load());  // the earlier end did not switch the new one off

  speak(24000, 0.3f);
  end_dictation_session();
  const auto second = jobs_->recv();
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(first->samples.size(), 16000u);
  EXPECT_GE(second->samples.size(), 24000u);  // the new recording, not the old one again
}

TEST_F(Session, TapsAndSilenceGoBackToIdle) {
  struct Case {
    const char* name;
    std::vector<float> samples;
    bool no_speech_notice;
  };
  const Case cases[] = {
      {"1919 samples: a tap", square(1919, 0.5f), false},
      {"4799 samples: too short", square(4799, 0.5f), false},
      {"2 s of digital silence", std::vector<float>(32000, 0.0f), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset_shell();
    fake::add_window("overlay");
    (void)platform::show_window("overlay");
    FinisherTask task;
    task.samples = c.samples;
    finish_dictation_session(std::move(task));
    EXPECT_EQ(emitted_state("no_speech"), c.no_speech_notice);
    EXPECT_TRUE(emitted_state("idle"));
    EXPECT_FALSE(emitted_state("transcribing"));
    EXPECT_TRUE(overlay_hidden());
  }
}

TEST_F(Session, NoSpeechWithAudibleSoundIsSubmittedAnyway) {
  // 0.5 s without speech frames whose gained peak stays above 0.001: transcribed all the same.
  FinisherTask task;
  task.samples = square(8000, 0.0009f);
  task.whisper_mode = false;
  finish_dictation_session(std::move(task));
  const auto job = jobs_->recv();
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->samples.size(), 8000u);
}

// Declared last: it closes the job channel of this process.
TEST_F(Session, AJobTheWorkerCannotTakeGoesBackToIdle) {
  { auto gone = std::move(*jobs_); }
  LogCapture logs;
  FinisherTask task;
  task.samples = square(16000, 0.5f);
  finish_dictation_session(std::move(task));
  EXPECT_TRUE(emitted_state("transcribing"));
  EXPECT_TRUE(emitted_state("idle"));
  EXPECT_TRUE(overlay_hidden());
  EXPECT_TRUE(logs.contains_text("Failed to submit audio to transcription worker"));
}

}  // namespace
}  // namespace kavel
