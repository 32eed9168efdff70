// Resampler16k: converts one mono float stream from a fixed input rate to 16 kHz.
//
//   auto r = create_resampler(48000);          // passthrough when the rate is already 16000
//   auto out = resampler_process(*r, packet);  // any packet size; the remainder is kept
//   auto tail = resampler_flush(*r);           // once, at the end of the stream
//
// The conversion is libsoxr's quick mode: a cubic through 4 neighbouring input samples, no
// filter. Input is converted in fixed 1024-sample chunks so the output does not depend on how
// the caller cuts the stream into packets.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct soxr;

namespace kavel {

struct SoxrDeleter {
  void operator()(soxr* converter) const;
};

struct Resampler16k {
  static constexpr std::size_t chunk_size = 1024;
  // Null in passthrough (input already at 16 kHz).
  std::unique_ptr<soxr, SoxrDeleter> converter;
  // Input not yet converted: always fewer than chunk_size samples between calls.
  std::vector<float> pending;
  double ratio = 1.0;  // output rate over input rate
};

// The highest input rate accepted (8 times 96 kHz); a higher one fails at creation.
inline constexpr std::uint32_t kMaxResamplerInputRate = 768000;

std::expected<Resampler16k, std::string> create_resampler(std::uint32_t input_rate);
std::expected<std::vector<float>, std::string> resampler_process(Resampler16k& r, std::span<const float> mono);
std::expected<std::vector<float>, std::string> resampler_flush(Resampler16k& r);

}  // namespace kavel
