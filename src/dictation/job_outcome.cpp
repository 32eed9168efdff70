#include "dictation/internal/job_outcome.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/unicode.h"
#include "platform/shell.h"

namespace kavel {

std::string transcription_done_json(const TranscriptionDonePayload& payload) {
  nlohmann::ordered_json json;
  json["text"] = payload.text;
  json["duration_ms"] = payload.duration_ms;
  json["ram_mb"] = payload.ram_mb;
  json["model_name"] = payload.model_name;
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::expected<void, std::string> emit_transcription_done(const TranscriptionDonePayload& payload) {
  return platform::emit_event("transcription-done", transcription_done_json(payload));
}

void emit_job_done(const JobFigures& job, std::string text) {
  (void)emit_transcription_done({std::move(text), job.duration_ms, job.ram_after_mb, job.model_name});
}

std::uint64_t count_words(std::string_view text) {
  std::uint64_t words = 0;
  bool in_word = false;
  for (char32_t cp : code_points(text)) {
    const bool space = is_white_space(cp);
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  return words;
}

std::optional<std::uint32_t> words_per_minute(std::uint64_t words, std::size_t samples) {
  const double seconds = static_cast<double>(samples) / 16000.0;
  if (words == 0 || seconds < 0.8) return std::nullopt;
  const double rate = std::round(static_cast<double>(words) / (seconds / 60.0));
  const double limited = std::clamp(rate, 0.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
  return std::clamp(static_cast<std::uint32_t>(limited), 10u, 450u);
}

}  // namespace kavel
