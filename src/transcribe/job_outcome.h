#pragma once
// What a finished job carries from its transcription to the report of its outcome, and the two
// reports every outcome ends with: one "transcription-done" and a closer for the overlay.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace kavel {

struct JobFigures {
  std::size_t samples = 0;
  std::uint64_t duration_ms = 0;
  double ram_after_mb = 0.0;
  std::string model_name;
};

// "transcription-done" with the job's figures; the emitter's error is dropped.
void emit_job_done(const JobFigures& job, std::string text);

// Starts the one-shot "kavel-overlay-closer" thread that hides the overlay after `delay`, unless
// a new dictation has changed the overlay by then. A failure to start it is ignored.
void start_overlay_closer(std::chrono::milliseconds delay);

}  // namespace kavel
