#include "audio/audio.h"

#include <fmt/format.h>
#include <soxr.h>

#include <cmath>

namespace kavel {

void SoxrDeleter::operator()(soxr* converter) const { soxr_delete(converter); }

std::expected<Resampler16k, std::string> create_resampler(std::uint32_t input_rate) {
  Resampler16k r;
  if (input_rate == 16000) return r;
  // libsoxr's set-up time explodes with the ratio (minutes at 200 MHz); a file's header can
  // claim any rate, and no real audio goes above this.
  if (input_rate > kMaxResamplerInputRate) {
    return std::unexpected(fmt::format("Failed to initialise resampler: input rate {} Hz is above {} Hz", input_rate,
                                       kMaxResamplerInputRate));
  }
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_QQ, 0);
  soxr_error_t error = nullptr;
  soxr_t converter = soxr_create(input_rate, 16000.0, 1, &error, &io, &quality, nullptr);
  if (error != nullptr) {
    soxr_delete(converter);
    return std::unexpected(fmt::format("Failed to initialise resampler: {}", error));
  }
  r.converter.reset(converter);
  r.ratio = 16000.0 / input_rate;
  r.pending.reserve(Resampler16k::chunk_size * 2);
  return r;
}

namespace {

// Converts exactly one chunk. The output buffer has room for more than the ratio promises, so
// a single call always takes the whole chunk.
std::expected<std::vector<float>, std::string> convert_chunk(Resampler16k& r, const float* chunk) {
  std::vector<float> out(static_cast<std::size_t>(std::ceil(Resampler16k::chunk_size * r.ratio)) + 16);
  std::size_t taken = 0;
  std::size_t produced = 0;
  soxr_error_t error = soxr_process(r.converter.get(), chunk, Resampler16k::chunk_size, &taken,
                                    out.data(), out.size(), &produced);
  if (error != nullptr) return std::unexpected(fmt::format("Resampling error: {}", error));
  if (taken != Resampler16k::chunk_size)
    return std::unexpected(fmt::format("Resampler refused the input buffer: took {} of {} samples", taken,
                                       Resampler16k::chunk_size));
  out.resize(produced);
  return out;
}

}  // namespace

std::expected<std::vector<float>, std::string> resampler_process(Resampler16k& r, std::span<const float> mono) {
  if (!r.converter) return std::vector<float>(mono.begin(), mono.end());
  std::vector<float> result;
  std::size_t start = 0;
  // Complete a partly filled pending chunk first, then convert whole chunks straight from the
  // input, so large inputs are not copied through `pending`.
  if (!r.pending.empty()) {
    const std::size_t need = Resampler16k::chunk_size - r.pending.size();
    if (mono.size() < need) {
      r.pending.insert(r.pending.end(), mono.begin(), mono.end());
      return result;
    }
    r.pending.insert(r.pending.end(), mono.begin(), mono.begin() + need);
    start = need;
    auto out = convert_chunk(r, r.pending.data());
    r.pending.clear();
    if (!out) return out;
    result.insert(result.end(), out->begin(), out->end());
  }
  for (; mono.size() - start >= Resampler16k::chunk_size; start += Resampler16k::chunk_size) {
    auto out = convert_chunk(r, mono.data() + start);
    if (!out) {
      r.pending.clear();
      return out;
    }
    result.insert(result.end(), out->begin(), out->end());
  }
  r.pending.assign(mono.begin() + start, mono.end());
  return result;
}

std::expected<std::vector<float>, std::string> resampler_flush(Resampler16k& r) {
  if (!r.converter || r.pending.empty()) return std::vector<float>{};
  const std::size_t real = r.pending.size();
  r.pending.resize(Resampler16k::chunk_size, 0.0f);
  auto out = convert_chunk(r, r.pending.data());
  r.pending.clear();
  if (!out) return out;
  // Only the share of the output that belongs to real input is kept.
  const float share = static_cast<float>(out->size()) * (static_cast<float>(real) / Resampler16k::chunk_size);
  const auto keep = static_cast<std::size_t>(std::lround(share));
  if (keep < out->size()) out->resize(keep);
  return out;
}

}  // namespace kavel
