// The cost of the transcription worker around whisper.cpp: one 5 s dictation as a job (settings
// reads, routing, gain, model lookup, decoding state, prompt, segment filter, cleanup engine,
// history file, events) with a generated model of the real "tiny" size, on the platform test
// doubles. Reported: the whole job, the time inside whisper_full, and the share of everything
// else ("overhead_pct", target under 2).
#include <benchmark/benchmark.h>

#include <fmt/format.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "testmodels/whisper_model.h"
#include "transcribe/transcribe.h"
#include "platform/fake/control.h"
#include "dictation/internal/worker.h"

namespace {

namespace fs = std::filesystem;

// Five seconds of a voiced, syllable-like signal.
std::vector<float> five_seconds() {
  std::vector<float> samples(5 * 16000);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float t = static_cast<float>(i) / 16000.0f;
    const float syllables = 0.5f + 0.5f * std::sin(2.0f * 3.14159f * 3.0f * t);
    samples[i] = 0.3f * syllables * (std::sin(2.0f * 3.14159f * 140.0f * t) + 0.5f * std::sin(2.0f * 3.14159f * 280.0f * t));
  }
  return samples;
}

void BM_DictationJobAroundWhisper(benchmark::State& state) {
  const fs::path model = fs::temp_directory_path() / fmt::format("kavel-bench-{}-ggml-tiny.en.bin", ::getpid());
  if (auto written = kavel::testmodels::write_random_whisper_model(model, kavel::testmodels::tiny_whisper_shape()); !written) {
    state.SkipWithError(written.error().c_str());
    return;
  }
  const fs::path config = fs::temp_directory_path() / fmt::format("kavel-bench-{}-config", ::getpid());
  fs::create_directories(config);
  kavel::platform::fake::set_app_config_dir(config);  // where the history file goes
  kavel::platform::fake::add_window("overlay");
  const auto samples = five_seconds();
  const auto job = [&] { kavel::process_transcription_job({samples, model.string()}); };
  job();  // loads the model, which stays loaded between dictations

  double whole_ns = 0, inside_ns = 0;
  for (auto _ : state) {
    const auto before = kavel::whisper_inference_time_total();
    const auto started = std::chrono::steady_clock::now();
    job();
    whole_ns += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started).count();
    inside_ns += static_cast<double>((kavel::whisper_inference_time_total() - before).count());
  }
  state.counters["whole_ms"] = whole_ns / 1e6 / static_cast<double>(state.iterations());
  state.counters["whisper_full_ms"] = inside_ns / 1e6 / static_cast<double>(state.iterations());
  state.counters["overhead_pct"] = 100.0 * (whole_ns - inside_ns) / whole_ns;
  kavel::unload_whisper_model();
  fs::remove(model);
  fs::remove_all(config);
}
BENCHMARK(BM_DictationJobAroundWhisper)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  kavel::install_engine_log_routing();  // no console subscriber: the engines' lines are dropped
  // KAVEL_BENCH_WHISPER_THREADS=N fixes the decoding threads, for steadier figures on a busy machine.
  if (const char* threads = std::getenv("KAVEL_BENCH_WHISPER_THREADS")) kavel::set_whisper_thread_override(std::atoi(threads));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
