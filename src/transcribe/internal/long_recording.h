#pragma once
// The steps of the local engine's entry for a dictation (run_local_transcription,
// transcribe/transcribe.h): the soft-speech gain, and for recordings longer than 24 s a cut into
// pieces at voice pauses so no recognition sees more than 24 s of audio.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "transcribe/transcribe.h"

namespace kavel {

inline constexpr std::size_t kLongRecordingSamples = 384'000;  // 24 s at 16 kHz

// Recognises one gained piece of audio (at most 24 s).
using ChunkRecognizer = std::function<std::expected<std::string, std::string>(std::span<const float> gained)>;

// The steps of run_local_transcription around the recogniser: the gain with `sensitivity`,
// and for a recording above 24 s the cut at voice pauses, one recognition per piece in order,
// the trimmed texts joined with single spaces; the first error ends it.
std::expected<std::string, std::string> transcribe_in_chunks(std::span<const float> samples, float sensitivity,
                                                             const ChunkRecognizer& recognize);

struct EngineSettings;

// The gain's sensitivity: `whisper_sensitivity` in whisper mode, else 1.0; 1.5 when the
// settings cannot be read.
float soft_gain_sensitivity(const std::optional<EngineSettings>& settings);

// Consecutive, non-overlapping copies of the recording that together cover it: cut after 11
// silent frames once a piece is 10 s old, or at the quietest frame of its last 4 s when it
// reaches 24 s. Fixed 24 s pieces when no voice-activity detector can be made.
std::vector<std::vector<float>> split_at_voice_pauses(std::span<const float> samples);

}  // namespace kavel
