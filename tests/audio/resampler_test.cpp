// Resampler16k against a 4-point Lagrange cubic computed here, chunking and flushing.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "audio/audio.h"

namespace {

using kavel::create_resampler;
using kavel::kMaxResamplerInputRate;
using kavel::resampler_flush;
using kavel::resampler_process;

// A chirp with some noise-like harmonics: every output depends on all four neighbours.
std::vector<float> signal(std::size_t n, double rate) {
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    s[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * (200 + 900 * t) * t) +
                              0.2 * std::sin(2 * std::numbers::pi * 3100 * t + 0.3));
  }
  return s;
}

// The cubic through x[i-1..i+2] evaluated at position `pos` (samples outside are zero).
float lagrange4(const std::vector<float>& x, double pos) {
  const auto i = static_cast<std::ptrdiff_t>(std::floor(pos));
  const double f = pos - static_cast<double>(i);
  auto at = [&](std::ptrdiff_t k) {
    return k >= 0 && k < static_cast<std::ptrdiff_t>(x.size()) ? static_cast<double>(x[k]) : 0.0;
  };
  const double w0 = -f * (f - 1) * (f - 2) / 6;
  const double w1 = (f + 1) * (f - 1) * (f - 2) / 2;
  const double w2 = -(f + 1) * f * (f - 2) / 2;
  const double w3 = (f + 1) * f * (f - 1) / 6;
  return static_cast<float>(w0 * at(i - 1) + w1 * at(i) + w2 * at(i + 1) + w3 * at(i + 2));
}

std::vector<float> run(std::uint32_t rate, const std::vector<float>& input, std::size_t packet) {
  auto r = create_resampler(rate);
  EXPECT_TRUE(r.has_value());
  std::vector<float> out;
  for (std::size_t start = 0; start < input.size(); start += packet) {
    const std::size_t n = std::min(packet, input.size() - start);
    auto part = resampler_process(*r, std::span(input).subspan(start, n));
    EXPECT_TRUE(part.has_value());
    out.insert(out.end(), part->begin(), part->end());
  }
  auto tail = resampler_flush(*r);
  EXPECT_TRUE(tail.has_value());
  out.insert(out.end(), tail->begin(), tail->end());
  return out;
}

TEST(Resampler16k, MatchesTheFourPointCubic) {
  for (std::uint32_t rate : {48000u, 44100u, 22050u}) {
    SCOPED_TRACE(rate);
    const auto input = signal(rate / 2, rate);
    const auto out = run(rate, input, 480);
    const double step = static_cast<double>(rate) / 16000.0;
    ASSERT_GT(out.size(), 7000u);
    for (std::size_t j = 0; j < out.size(); ++j) {
      const double pos = static_cast<double>(j) * step;
      if (pos + 2 >= static_cast<double>(input.size())) break;  // the flush pads with zeros
      ASSERT_NEAR(out[j], lagrange4(input, pos), 1e-5) << "output sample " << j;
    }
  }
}

TEST(Resampler16k, OutputDoesNotDependOnPacketSizes) {
  const auto input = signal(44100, 44100);
  const auto whole = run(44100, input, input.size());
  for (std::size_t packet : {1u, 441u, 1023u, 1024u, 4410u}) {
    SCOPED_TRACE(packet);
    EXPECT_EQ(run(44100, input, packet), whole);
  }
}

TEST(Resampler16k, ChunksOf1024AndTheFlushKeepsTheRealShare) {
  auto r = create_resampler(48000);
  ASSERT_TRUE(r.has_value());
  const std::vector<float> packet(480, 0.25f);
  EXPECT_TRUE(resampler_process(*r, packet)->empty());
  EXPECT_TRUE(resampler_process(*r, packet)->empty());
  const auto third = resampler_process(*r, packet);
  EXPECT_FALSE(third->empty());
  EXPECT_EQ(r->pending.size(), 416u);

  auto half = create_resampler(48000);
  ASSERT_TRUE(resampler_process(*half, std::vector<float>(1024 + 512, 0.5f)).has_value());
  const auto tail = resampler_flush(*half);
  ASSERT_TRUE(tail.has_value());
  // A full padded chunk gives ~341 samples at 48 kHz; half of them belong to real input.
  EXPECT_NEAR(static_cast<double>(tail->size()), 1024.0 / 3 / 2, 2.0);
  EXPECT_TRUE(half->pending.empty());
  EXPECT_TRUE(resampler_flush(*half)->empty());
}

TEST(Resampler16k, PassthroughAtSixteenKilohertz) {
  auto r = create_resampler(16000);
  ASSERT_TRUE(r.has_value());
  const auto input = signal(700, 16000);
  EXPECT_EQ(*resampler_process(*r, input), input);
  EXPECT_TRUE(resampler_flush(*r)->empty());
}

TEST(Resampler16k, RatesOutsideTheSupportedRangeFailAtCreation) {
  // 839166020 Hz came from a fuzzed WAV header: libsoxr took minutes to set that ratio up.
  for (const std::uint32_t rate : {0u, kMaxResamplerInputRate + 1, 839166020u}) {
    const auto r = create_resampler(rate);
    ASSERT_FALSE(r.has_value()) << rate;
    EXPECT_TRUE(r.error().starts_with("Failed to initialise resampler: ")) << r.error();
  }
  EXPECT_TRUE(create_resampler(kMaxResamplerInputRate).has_value());
}

TEST(Resampler16k, IsMovable) {
  auto r = create_resampler(44100);
  ASSERT_TRUE(r.has_value());
  kavel::Resampler16k moved = std::move(*r);
  EXPECT_TRUE(resampler_process(moved, std::vector<float>(2048, 0.1f)).has_value());
}

}  // namespace
