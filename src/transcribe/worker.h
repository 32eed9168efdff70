#pragma once
// The transcription worker: the one consumer of the job channel (transcribe/job.h). It takes
// one job at a time, in arrival order: measures it, transcribes it (cloud, local Whisper or the
// ONNX route), reports a failure at once, and otherwise runs the cleanup engine on the
// transcript and hands on its outcome. Log target "kavel_lib::transcribe".
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transcribe/job.h"

namespace kavel {

// Payload of "transcription-done"; every job the worker receives ends with exactly one.
struct TranscriptionDonePayload {
  std::string text;
  std::uint64_t duration_ms = 0;
  double ram_mb = 0.0;
  std::string model_name;
};

// {"text", "duration_ms", "ram_mb", "model_name"} in that order.
std::string transcription_done_json(const TranscriptionDonePayload& payload);

// Broadcasts "transcription-done" to every web view; callers drop the error.
std::expected<void, std::string> emit_transcription_done(const TranscriptionDonePayload& payload);

// Carries one job through transcription, cleanup and its outcome, on the calling thread.
void process_transcription_job(TranscriptionJob job);

// Queues a job for the worker without blocking. Fails with "Transcription worker has not been
// initialized" before the set-up hook made the channel, and with "Failed to dispatch
// transcription job to worker: {}" once the worker is gone. `session_serial`: see TranscriptionJob.
std::expected<void, std::string> submit_transcription_job(std::vector<float> samples, std::string model_path,
                                                          std::uint64_t session_serial = 0);

// Runs of characters that are not Unicode White_Space.
std::uint64_t count_words(std::string_view text);

// Words per minute over the recording's duration: none for no words or under 0.8 s, else
// rounded and clamped to 10 ... 450.
std::optional<std::uint32_t> words_per_minute(std::uint64_t words, std::size_t samples);

}  // namespace kavel
