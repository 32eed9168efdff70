// The sample conversion of the WAV encoder (encode_wav_16k_mono: audio/audio.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "audio/audio.h"

namespace kavel {

// One sample: clamped to [-1, 1], times 32767, truncated toward zero (NaN gives 0).
std::int16_t wav_sample_16(float x);

}  // namespace kavel
