#include "dictation/internal/worker.h"

#include <fmt/format.h>

#include <chrono>

#include "cleanup/cleanup.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/threads.h"
#include "history/history.h"
#include "profiles/profiles.h"
#include "settings/settings.h"
#include "dictation/internal/command_execution.h"
#include "dictation/internal/delivery.h"
#include "transcribe/transcribe.h"
#include "dictation/internal/job_outcome.h"
#include "dictation/internal/selection_transform.h"
#include "window/window.h"

namespace kavel {

namespace {

constexpr std::string_view kTarget = "kavel_lib::transcribe";
constexpr std::string_view kCleanupTarget = "kavel_lib::cleanup";

std::string one_decimal(double value) { return fmt::format("{:.1f}", value); }

std::uint64_t whole_milliseconds(MonoClock::duration elapsed) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

// A dictation that had no model to run gives the user something to do: the overlay names the
// cause and stays long enough to be read. Other failures leave at once.
constexpr std::chrono::milliseconds kOverlayCloseAfterNoModel{4000};

std::optional<std::string> no_model_reason(std::string_view error) {
  switch (whisper_failure_kind(error)) {
    case WhisperFailure::MissingModel: return "No speech model: get one on Kavel's Models page";
    case WhisperFailure::UnloadableModel: return "The speech model could not be loaded";
    case WhisperFailure::Other: return std::nullopt;
  }
  return std::nullopt;
}

void report_failure(const JobFigures& job, const std::string& error) {
  log_error(kTarget, fmt::format("Transcription worker inference error: {}", error));
  emit_job_done(job, fmt::format("[Transcription Error: {}]", error));
  if (auto reason = no_model_reason(error)) {
    (void)emit_dictation_state({.state = "error", .message = std::move(reason)});
    return start_overlay_closer(kOverlayCloseAfterNoModel);
  }
  (void)hide_window_now(kOverlayWindow);
}

void log_outcome(const CleanupOutcome& outcome, std::string_view transcript, bool dev_mode) {
  switch (outcome.kind) {
    case CleanupOutcomeKind::Command:
      log_info(kCleanupTarget, "Spoken voice system command identified",
               {{"command", voice_command_debug_text(outcome.command)}});
      return;
    case CleanupOutcomeKind::DeleteThat:
      log_info(kCleanupTarget, "Spoken command 'delete that' identified");
      return;
    case CleanupOutcomeKind::Text:
      log_info(kCleanupTarget, "Transcription post-processed",
               {{"raw_len", fmt::format("{}", transcript.size())},
                {"cleaned_len", fmt::format("{}", outcome.text.size())},
                {"is_dev_mode", dev_mode ? "true" : "false"}});
      return;
  }
}

void dispatch(const JobFigures& job, const CleanupOutcome& outcome) {
  switch (outcome.kind) {
    case CleanupOutcomeKind::Command: return execute_voice_command(job, outcome.command);
    case CleanupOutcomeKind::DeleteThat: return execute_delete_that(job);
    case CleanupOutcomeKind::Text: return deliver_cleaned_text(job, outcome.text);
  }
}

}  // namespace

void process_transcription_job(TranscriptionJob job) {
  const auto start = mono_now();
  const double ram_before_mb = process_working_set_mb();
  JobFigures figures;
  figures.samples = job.samples.size();
  figures.model_name = job_model_name(job.model_path);

  std::optional<std::string> language;
  if (auto settings = read_engine_settings()) language = settings->language;
  std::string engine = "whisper_cpp";
  if (auto settings = read_engine_settings()) engine = settings->inference_engine;

  const auto result = transcribe_job_samples(job.samples, job.model_path, figures.model_name, language, engine);
  figures.duration_ms = whole_milliseconds(mono_now() - start);
  figures.ram_after_mb = process_working_set_mb();
  if (!result) {
    // The session's selection transform ends with its failed job: the clipboard goes back.
    drop_pending_selection_transform(job.session_serial);
    return report_failure(figures, result.error());
  }

  const std::string& transcript = *result;
  log_info(kTarget, "Transcription finished successfully",
           {{"duration_ms", one_decimal(static_cast<double>(figures.duration_ms))},
            {"ram_before_mb", one_decimal(ram_before_mb)},
            {"ram_after_mb", one_decimal(figures.ram_after_mb)},
            {"text_len", fmt::format("{}", transcript.size())},
            {"text", transcript}});

  if (job.session_serial != 0) {
    if (auto pending = take_pending_selection_transform(job.session_serial)) {
      return run_selection_transform(figures, *pending, transcript);
    }
  }

  CleanupOutcome outcome;
  bool dev_mode = false;
  {
    const AppSettings snapshot = settings_snapshot_or_none(find_settings_state()).value_or(default_settings());
    dev_mode = detect_dev_mode(snapshot, [] { return foreground_exe_name(); });
    outcome = cleanup_transcript(transcript, snapshot, dev_mode);
  }
  log_outcome(outcome, transcript, dev_mode);
  dispatch(figures, outcome);
}

std::expected<void, std::string> start_transcription_worker() {
  auto [sender, receiver] = make_channel<TranscriptionJob>();
  init_transcription_job_sender(std::move(sender));
  return spawn_named("kavel-transcription-worker",
                     [jobs = std::move(receiver)]() mutable { transcription_worker_loop(std::move(jobs)); });
}

void transcription_worker_loop(TranscriptionJobReceiver jobs) {
  log_info(kTarget, "Transcription worker thread ready to receive audio jobs");
  while (auto job = jobs.recv()) process_transcription_job(std::move(*job));
}

std::expected<void, std::string> submit_transcription_job(std::vector<float> samples, std::string model_path,
                                                          std::uint64_t session_serial) {
  const TranscriptionJobSender* sender = transcription_job_sender();
  if (sender == nullptr) return std::unexpected("Transcription worker has not been initialized");
  if (auto sent = sender->send(TranscriptionJob{std::move(samples), std::move(model_path), session_serial}); !sent) {
    return std::unexpected(fmt::format("Failed to dispatch transcription job to worker: {}", sent.error()));
  }
  return {};
}

}  // namespace kavel
