#pragma once
// What a finished job carries from its transcription to the report of its outcome, the report
// every outcome ends with (one "transcription-done"; the overlay's closer is
// window/window.h's start_overlay_closer), and the word figures the overlay shows.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "dictation/dictation.h"

namespace kavel {

struct JobFigures {
  std::size_t samples = 0;
  std::uint64_t duration_ms = 0;
  double ram_after_mb = 0.0;
  std::string model_name;
};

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

// "transcription-done" with the job's figures; the emitter's error is dropped.
void emit_job_done(const JobFigures& job, std::string text);

// Words per minute over the recording's duration: none for no words or under 0.8 s, else
// rounded and clamped to 10 ... 450. (count_words: dictation/dictation.h.)
std::optional<std::uint32_t> words_per_minute(std::uint64_t words, std::size_t samples);

}  // namespace kavel
