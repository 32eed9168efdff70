#pragma once
// Reading the 16 kHz mono WAV files that kavel-transcribe takes.
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

namespace kavel::tools {

// The samples of a 16 kHz mono WAV file, 16-bit PCM or 32-bit float, scaled to [-1, 1].
std::expected<std::vector<float>, std::string> read_wav_16k_mono(const std::filesystem::path& path);

}  // namespace kavel::tools
