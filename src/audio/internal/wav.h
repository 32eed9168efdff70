// 16 kHz mono 16-bit PCM WAV, the one encoder for saved recordings and cloud uploads.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kavel {

// One sample: clamped to [-1, 1], times 32767, truncated toward zero (NaN gives 0).
std::int16_t wav_sample_16(float x);

// A 44-byte RIFF/WAVE header followed by the samples, little-endian.
std::string encode_wav_16k_mono(std::span<const float> samples);

}  // namespace kavel
