#include "transcribe/internal/long_recording.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/log.h"
#include "core/unicode.h"
#include "transcribe/internal/engine_settings.h"
#include "transcribe/internal/whisper_engine.h"
#include "vad/vad.h"

namespace kavel {

namespace {

constexpr std::string_view kTarget = "kavel_lib::transcribe";
constexpr float kLongRecordingSeconds = 24.0f;
constexpr float kChunkVadThreshold = 0.45f;
constexpr std::size_t kMinPauseCutAge = 160'000;
constexpr std::size_t kPauseCutSilentFrames = 11;
constexpr std::size_t kQuietPointAge = 320'000;
constexpr std::size_t kForcedCutAge = kLongRecordingSamples;

std::string seconds_one_decimal(std::size_t samples) {
  return fmt::format("{:.1f}", static_cast<float>(samples) / 16000.0f);
}

std::vector<std::vector<float>> fixed_pieces(std::span<const float> samples) {
  std::vector<std::vector<float>> chunks;
  for (std::size_t start = 0; start < samples.size(); start += kLongRecordingSamples) {
    const auto piece = samples.subspan(start, std::min(kLongRecordingSamples, samples.size() - start));
    chunks.emplace_back(piece.begin(), piece.end());
  }
  return chunks;
}

}  // namespace

std::vector<std::vector<float>> split_at_voice_pauses(std::span<const float> samples) {
  auto detector = create_vad_detector(kChunkVadThreshold);
  if (!detector) return fixed_pieces(samples);

  std::vector<std::vector<float>> chunks;
  std::size_t chunk_start = 0, silent_run = 0, quiet_point = 0;
  float lowest = 1.0f;
  const auto cut_at = [&](std::size_t cut) {
    if (cut > chunk_start) chunks.emplace_back(samples.begin() + chunk_start, samples.begin() + cut);
    reset_vad_detector(*detector);
    chunk_start = quiet_point = cut;
    lowest = 1.0f;
    silent_run = 0;
  };

  for (std::size_t s = 0; s + kVadFrameSamples <= samples.size(); s += kVadFrameSamples) {
    const auto frame = vad_evaluate_frame(*detector, samples.subspan(s, kVadFrameSamples));
    silent_run = frame.is_speech ? 0 : silent_run + 1;
    const std::size_t age = s > chunk_start ? s - chunk_start : 0;
    if (age >= kMinPauseCutAge && silent_run >= kPauseCutSilentFrames) {
      cut_at(std::min(s + kVadFrameSamples, samples.size()));
      continue;
    }
    if (age >= kQuietPointAge && frame.probability < lowest) {
      quiet_point = s;
      lowest = frame.probability;
    }
    if (age >= kForcedCutAge) cut_at(quiet_point > chunk_start ? quiet_point : s);
  }
  if (chunk_start < samples.size()) chunks.emplace_back(samples.begin() + chunk_start, samples.end());
  return chunks;
}

float soft_gain_sensitivity(const std::optional<EngineSettings>& settings) {
  if (!settings) return 1.5f;
  return settings->whisper_mode ? settings->whisper_sensitivity : 1.0f;
}

std::expected<std::string, std::string> transcribe_in_chunks(std::span<const float> samples, float sensitivity,
                                                             const ChunkRecognizer& recognize) {
  if (samples.empty()) return std::string();
  const float duration = static_cast<float>(samples.size()) / 16000.0f;
  if (duration <= kLongRecordingSeconds) return recognize(apply_soft_speech_gain(samples, sensitivity));

  log_info(kTarget, "Long dictation session detected (> 24s); chunking audio at VAD pauses to keep memory low",
           {{"duration_secs", fmt::format("{:.1f}", duration)}});
  const auto chunks = split_at_voice_pauses(samples);
  log_info(kTarget, "Audio partitioned into VAD pause segments", {{"chunks_count", fmt::format("{}", chunks.size())}});

  std::string joined;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    auto text = recognize(apply_soft_speech_gain(chunks[i], sensitivity));
    if (!text) return text;
    const std::string_view piece = trim(*text);
    if (!piece.empty()) {
      if (!joined.empty()) joined += ' ';
      joined += piece;
    }
    log_info(kTarget, "Completed inference for audio chunk",
             {{"chunk_index", fmt::format("{}", i + 1)}, {"total_chunks", fmt::format("{}", chunks.size())},
              {"chunk_secs", seconds_one_decimal(chunks[i].size())}});
  }
  return joined;
}

std::expected<std::string, std::string> run_local_transcription(std::span<const float> samples,
                                                                const std::filesystem::path& model_path,
                                                                std::optional<std::string_view> language) {
  if (samples.empty()) return std::string();
  return transcribe_in_chunks(samples, soft_gain_sensitivity(read_engine_settings()), [&](std::span<const float> gained) {
    return transcribe_with_whisper(gained, model_path, language);
  });
}

}  // namespace kavel
