// Capture: the resampler in 10 ms packets against libsoxr in one call and libswresample's
// default; the processor per 10 ms packet of 48 kHz stereo while recording (also with both
// buffers full); and the session end from stop to job queued (the 250 ms tail excluded), with a
// scripted detector and, when the engines are built, with the model.
// "x_realtime" is seconds of audio converted per second of processing.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}
#include <soxr.h>

#include <cmath>
#include <vector>

#include "audio/audio.h"
#include "audio/internal/processor.h"
#include "audio/internal/recording.h"
#include "core/log.h"
#include "dictation/internal/session_end.h"
#include "dictation/internal/job.h"
#include "vad/vad.h"
#include "vad/internal/vad_seam.h"

namespace {

using namespace kavel;

std::vector<float> tone(std::size_t n, std::uint32_t rate) {
  std::vector<float> s(n);
  for (std::size_t i = 0; i < n; ++i) s[i] = 0.3f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(i) / static_cast<float>(rate));
  return s;
}

void report_realtime(benchmark::State& state, double seconds_per_iteration) {
  state.counters["x_realtime"] =
      benchmark::Counter(seconds_per_iteration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Resampler16kPackets(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  const auto input = tone(rate, rate);  // one second
  const std::size_t packet = rate / 100;
  for (auto _ : state) {
    auto r = create_resampler(rate);
    for (std::size_t at = 0; at < input.size(); at += packet) {
      auto out = resampler_process(*r, std::span(input).subspan(at, packet));
      benchmark::DoNotOptimize(out);
    }
    benchmark::DoNotOptimize(resampler_flush(*r));
  }
  report_realtime(state, 1.0);
}
BENCHMARK(BM_Resampler16kPackets)->Arg(48000)->Arg(44100)->Unit(benchmark::kMicrosecond);

void BM_SoxrQuickOneCall(benchmark::State& state) {
  const auto rate = static_cast<double>(state.range(0));
  const auto input = tone(static_cast<std::size_t>(rate), static_cast<std::uint32_t>(rate));
  std::vector<float> out(16100);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_QQ, 0);
  for (auto _ : state) {
    std::size_t done = 0;
    soxr_oneshot(rate, 16000, 1, input.data(), input.size(), nullptr, out.data(), out.size(), &done, &io, &quality, nullptr);
    benchmark::DoNotOptimize(done);
  }
  report_realtime(state, 1.0);
}
BENCHMARK(BM_SoxrQuickOneCall)->Arg(48000)->Arg(44100)->Unit(benchmark::kMicrosecond);

void BM_SwresampleDefault(benchmark::State& state) {
  const auto rate = static_cast<int>(state.range(0));
  const auto input = tone(static_cast<std::size_t>(rate), static_cast<std::uint32_t>(rate));
  std::vector<float> out(17000);
  AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
  for (auto _ : state) {
    SwrContext* swr = nullptr;
    swr_alloc_set_opts2(&swr, &mono, AV_SAMPLE_FMT_FLT, 16000, &mono, AV_SAMPLE_FMT_FLT, rate, 0, nullptr);
    swr_init(swr);
    const auto* in = reinterpret_cast<const std::uint8_t*>(input.data());
    auto* o = reinterpret_cast<std::uint8_t*>(out.data());
    int n = swr_convert(swr, &o, static_cast<int>(out.size()), &in, rate);
    n += swr_convert(swr, &o, static_cast<int>(out.size()), nullptr, 0);
    benchmark::DoNotOptimize(n);
    swr_free(&swr);
  }
  report_realtime(state, 1.0);
}
BENCHMARK(BM_SwresampleDefault)->Arg(48000)->Arg(44100)->Unit(benchmark::kMicrosecond);

// Frames peaking above 0.1 are speech; no model runs.
void install_peak_model() {
  install_scripted_vad_model(ScriptedVadModel{
      .probability =
          [](std::span<const float> frame, std::size_t) { return signal_levels(frame).peak > 0.1f ? 1.0f : 0.0f; },
      .creation_error = std::nullopt});
}

// One 10 ms 48 kHz stereo packet while recording; range(0) = 1 starts with both buffers full.
void BM_ProcessorPacket(benchmark::State& state) {
  install_peak_model();
  AudioState audio;
  if (state.range(0) == 1) {
    (*audio.preroll->lock())->ring.assign(kPrerollMaxSamples, 0.01f);
    (*audio.recording->lock())->assign(kRecordingMaxSamples, 0.01f);
  }
  audio.is_recording->store(true);
  auto [frames, receiver] = make_bounded_channel<std::vector<float>>(kFrameChannelCapacity);
  auto processor = create_audio_processor(
      {std::move(receiver), audio.is_recording, audio.preroll, audio.recording, audio.recording_start, 2, 48000});
  const auto packet = tone(960, 48000);
  for (auto _ : state) process_audio_packet(*processor, packet);
  install_scripted_vad_model(std::nullopt);
}
BENCHMARK(BM_ProcessorPacket)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Stop to job queued: finish_dictation_session on 5 s of recording (3 s of it speech), after
// the 250 ms tail, up to the job in the worker's queue: soft gain, analysis, trimming and the
// push. range(0) = 0: scripted detector, 1: the detector's model (skipped when not built in).
void BM_StopToJobQueued(benchmark::State& state) {
  const bool scripted = state.range(0) == 0;
  if (scripted) {
    install_peak_model();
  } else if (auto detector = create_vad_detector(0.25f); !detector) {
    state.SkipWithError(("no detector model: " + detector.error()).c_str());
    return;
  }
  static auto [sender, jobs] = make_channel<TranscriptionJob>();
  init_transcription_job_sender(sender);
  std::vector<float> recording(5 * 16000, 0.001f);
  for (std::size_t i = 16000; i < 64000; ++i) recording[i] = (i / 4) % 2 == 0 ? 0.4f : -0.4f;
  for (auto _ : state) {
    state.PauseTiming();
    FinisherTask task;
    task.samples = recording;
    state.ResumeTiming();
    finish_dictation_session(std::move(task));
    benchmark::DoNotOptimize(jobs.recv());  // every path with this much sound queues a job
  }
  if (scripted) install_scripted_vad_model(std::nullopt);
}
BENCHMARK(BM_StopToJobQueued)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  kavel::replace_console_logging(std::nullopt);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
}
