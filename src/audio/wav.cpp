#include "audio/internal/wav.h"

#include <algorithm>
#include <cmath>

namespace kavel {
namespace {

void append_le(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::int16_t wav_sample_16(float x) {
  const float clamped = std::isnan(x) ? 0.0f : std::clamp(x, -1.0f, 1.0f);
  return static_cast<std::int16_t>(std::clamp(clamped * 32767.0f, -32768.0f, 32767.0f));
}

std::string encode_wav_16k_mono(std::span<const float> samples) {
  const auto data_size = static_cast<std::uint32_t>(samples.size() * 2);
  std::string wav;
  wav.reserve(44 + samples.size() * 2);
  wav += "RIFF";
  append_le(wav, 36 + data_size, 4);
  wav += "WAVEfmt ";
  append_le(wav, 16, 4);
  append_le(wav, 1, 2);      // PCM
  append_le(wav, 1, 2);      // mono
  append_le(wav, 16000, 4);  // sample rate
  append_le(wav, 32000, 4);  // bytes per second
  append_le(wav, 2, 2);      // block align
  append_le(wav, 16, 2);     // bits per sample
  wav += "data";
  append_le(wav, data_size, 4);
  for (float x : samples) append_le(wav, static_cast<std::uint16_t>(wav_sample_16(x)), 2);
  return wav;
}

}  // namespace kavel
