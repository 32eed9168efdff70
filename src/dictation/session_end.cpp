#include "dictation/internal/session_end.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <variant>

#include "audio/audio.h"
#include "dictation/internal/session_flags.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/threads.h"
#include "hotkey/hotkey.h"
#include "inject/inject.h"
#include "settings/settings.h"
#include "dictation/internal/selection_transform.h"
#include "vad/vad.h"
#include "window/window.h"
#include "model_paths/model_paths.h"

namespace kavel {
namespace {

constexpr std::string_view kHotkeyTarget = "kavel_lib::hotkey";
constexpr auto kTail = std::chrono::milliseconds(250);
constexpr auto kNoSpeechNotice = std::chrono::seconds(1);

void back_to_idle() {
  (void)hide_window_now(kOverlayWindow);
  emit_bare_dictation_state("idle");
}

void copy_analysis_preferences(const AppSettings& settings, FinisherTask& task) {
  task.whisper_mode = settings.whisper_mode;
  task.vad_threshold = settings.vad_threshold;
  task.whisper_sensitivity = settings.whisper_sensitivity;
}

float analysis_sensitivity(const FinisherTask& task) { return task.whisper_mode ? task.whisper_sensitivity : 1.0f; }

// What was recorded before the tail, scored while the tail runs with the preferences of the
// moment; the analysis takes it only where it still fits.
AnalysisHeadStart score_during_tail(AudioState& audio, MonoClock::time_point tail_end) {
  FinisherTask preferences;
  if (const auto settings = settings_snapshot_or_none(find_settings_state())) {
    copy_analysis_preferences(*settings, preferences);
  }
  return score_recording_ahead(take_recorded_samples(audio), analysis_sensitivity(preferences),
                               preferences.vad_threshold, tail_end);
}

// The session's own recording, after the tail; nothing when this session never started one
// (its start failed), so an older recording is never transcribed again.
std::vector<float> take_session_recording(std::uint64_t serial, AnalysisHeadStart& head_start) {
  AudioState* audio = find_audio_state();
  if (audio == nullptr) return {};
  const bool claimed = claim_session_recording(*audio, serial);
  if (claimed && recording_is_on(*audio)) {
    const auto tail_end = mono_now() + kTail;
    head_start = score_during_tail(*audio, tail_end);
    sleep_for(std::max(tail_end - mono_now(), MonoClock::duration::zero()));
  }
  finalize_recording(*audio);
  return hand_over_session_recording(*audio, claimed);
}

FinisherTask finisher_task(std::vector<float> samples, std::uint64_t serial) {
  FinisherTask task;
  task.samples = std::move(samples);
  task.session_serial = serial;
  std::string model_name(kDefaultModelFileName);
  if (const auto settings = settings_snapshot_or_none(find_settings_state())) {
    model_name = settings->model_name;
    copy_analysis_preferences(*settings, task);
  }
  task.model_path = resolve_model_path(model_name).string();
  return task;
}

// Ends a session that hands nothing to the worker.
void end_without_job(std::uint64_t serial) {
  drop_pending_selection_transform(serial);
  back_to_idle();
}

void submit(std::vector<float> samples, const FinisherTask& task) {
  emit_bare_dictation_state("transcribing");
  if (auto queued = submit_transcription_job(std::move(samples), task.model_path, task.session_serial); !queued) {
    // Nothing will ever answer this job: leave "transcribing" rather than show it for good.
    log_error(kHotkeyTarget, fmt::format("Failed to submit audio to transcription worker: {}", queued.error()));
    end_without_job(task.session_serial);
  }
}

void on_no_speech(std::vector<float> gained, const FinisherTask& task) {
  const double duration_ms = static_cast<double>(gained.size()) / 16000.0 * 1000.0;
  const float peak = signal_levels(gained).peak;
  if (duration_ms >= 300.0 && peak > 0.001f) {
    log_info(kHotkeyTarget, "VAD flagged NoSpeech but user recorded audio; submitting directly to speech engine",
             {{"duration_ms", std::to_string(static_cast<std::uint32_t>(duration_ms))},
              {"total_peak", fmt::format("{:.4f}", peak)}});
    submit(std::move(gained), task);
    return;
  }
  log_info(kHotkeyTarget, "VAD: No speech detected in recording - skipping transcription and showing notification",
           {{"total_samples", std::to_string(gained.size())},
            {"duration_ms", std::to_string(static_cast<std::uint32_t>(duration_ms))}});
  drop_pending_selection_transform(task.session_serial);
  emit_bare_dictation_state("no_speech");
  sleep_for(kNoSpeechNotice);
  back_to_idle();
}

// A microphone lost mid-recording: the overlay says so, then closes.
void on_microphone_lost() {
  emit_bare_dictation_state("mic_disconnected");
  if (auto started = spawn_named("kavel-mic-error-closer", close_overlay_after_mic_error); !started) {
    // Without the closer the overlay would stay on "mic_disconnected"; go back to idle now.
    log_warn(kAudioLogTarget, fmt::format("Could not start the microphone error closer: {}", started.error()));
    emit_bare_dictation_state("idle");
  }
}

}  // namespace

void connect_capture_to_sessions() {
  (void)init_capture_app_handle({.end_session = end_dictation_session, .device_lost = on_microphone_lost});
}

void end_dictation_session() {
  const std::uint64_t serial = DICTATION_SESSION_SERIAL.load();
  if (!DICTATION_ACTIVE.exchange(false)) return;
  HOLD_SESSION.store(false);
  resume_media_after_session();
  log_info(kHotkeyTarget, "Ending dictation session");
  AnalysisHeadStart head_start;
  auto task = finisher_task(take_session_recording(serial, head_start), serial);
  task.head_start = std::move(head_start);
  if (auto started = spawn_named("kavel-session-finisher",
                                 [task = std::move(task)]() mutable { finish_dictation_session(std::move(task)); });
      !started) {
    log_error(kHotkeyTarget, fmt::format("Failed to start the session finisher: {}", started.error()));
    end_without_job(serial);
  }
}

void resume_media_after_session() {
  if (!MEDIA_PAUSED.exchange(false)) return;
  (void)send_media_play_pause();
  log_info("kavel_lib::inject", "Resumed background media playback after dictation session");
}

void finish_dictation_session(FinisherTask task) {
  const std::size_t n = task.samples.size();
  if (n < kTapLimitSamples) {
    log_info(kHotkeyTarget, "Recording is shorter than 120 ms (accidental tap) - skipping transcription",
             {{"samples", std::to_string(n)}, {"duration_ms", std::to_string(static_cast<std::uint32_t>(n / 16))}});
    end_without_job(task.session_serial);
    return;
  }
  auto gained = apply_soft_speech_gain(task.samples, analysis_sensitivity(task));
  auto result = analyze_recording(gained, task.vad_threshold, std::move(task.head_start));
  if (!result) {
    log_error(kHotkeyTarget,
              fmt::format("VAD analysis error: {}. Falling back to full audio transcription.", result.error()));
    submit(std::move(task.samples), task);
    return;
  }
  if (std::holds_alternative<TooShort>(*result)) {
    log_info(kHotkeyTarget, "VAD: Recording too short - skipping transcription",
             {{"duration_ms", std::to_string(static_cast<std::uint32_t>(gained.size() / 16))}});
    end_without_job(task.session_serial);
    return;
  }
  if (std::holds_alternative<NoSpeech>(*result)) {
    on_no_speech(std::move(gained), task);
    return;
  }
  auto& [speech, speech_frames] = std::get<Speech>(*result);
  log_info(kHotkeyTarget, "VAD: Speech detected. Submitting trimmed audio to Whisper worker",
           {{"original_samples", std::to_string(n)},
            {"trimmed_samples", std::to_string(speech.size())},
            {"speech_frames", std::to_string(speech_frames)},
            {"trimmed_secs", fmt::format("{:.2f}", static_cast<double>(speech.size()) / 16000.0)}});
  submit(std::move(speech), task);
}

}  // namespace kavel
