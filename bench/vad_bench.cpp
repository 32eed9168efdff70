// The Silero detector per 512-sample frame (one model run on the shared session), and the
// soft-speech gain over a 5 s recording.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "core/log.h"
#include "vad/vad.h"

namespace {

std::vector<float> noise_speech(std::size_t n) {
  std::vector<float> samples(n);
  for (std::size_t i = 0; i < n; ++i) {
    samples[i] = 0.3f * std::sin(0.05f * static_cast<float>(i)) * std::sin(0.0007f * static_cast<float>(i));
  }
  return samples;
}

void BM_VadEvaluateFrame(benchmark::State& state) {
  auto detector = kavel::create_vad_detector(0.25f);
  if (!detector) {
    state.SkipWithError(detector.error().c_str());
    return;
  }
  const auto samples = noise_speech(16000 * 4);
  std::size_t offset = 0;
  for (auto _ : state) {
    auto result = kavel::vad_evaluate_frame(*detector, std::span(samples).subspan(offset, kavel::kVadFrameSamples));
    benchmark::DoNotOptimize(result);
    offset = (offset + kavel::kVadFrameSamples) % (samples.size() - kavel::kVadFrameSamples);
  }
}
BENCHMARK(BM_VadEvaluateFrame)->Unit(benchmark::kMicrosecond);

void BM_SoftSpeechGain5s(benchmark::State& state) {
  const auto samples = noise_speech(16000 * 5);
  for (auto _ : state) benchmark::DoNotOptimize(kavel::apply_soft_speech_gain(samples, 1.5f));
}
BENCHMARK(BM_SoftSpeechGain5s)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
