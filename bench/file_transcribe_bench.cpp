// decode_audio_file on ten minutes of audio (a 44.1 kHz stereo MP3 and a 16 kHz WAV) against the
// ffmpeg command-line tool producing the same 16 kHz mono floats, in the same run. "Stream" is the
// decode a transcription job makes, holding no more than a frame of the signal. The counter
// "realtime" is how many times faster than real time each one is.
//
// BM_FileJob runs one whole transcription job on the file that KAVEL_BENCH_AUDIO_FILE names
// (skipped without it) with a recogniser that answers nothing; BM_FileJobFfmpegCli decodes the same
// file with the command-line tool, the anchor. "peak_rss_mb" is the process's peak so far, so run
// the job alone for its peak memory:
//     KAVEL_BENCH_AUDIO_FILE=/tmp/ten_hours.flac file_transcribe_bench --benchmark_filter='FileJob$'
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <filesystem>

#include <fmt/format.h>

#include "file_transcribe/internal/decode.h"
#include "file_transcribe/internal/jobs.h"

namespace {

using namespace kavel;

constexpr double kSeconds = 600.0;

struct Fixture {
  Fixture() : folder(std::filesystem::temp_directory_path() / fmt::format("kavel-decode-bench-{}", ::getpid())) {
    std::filesystem::create_directories(folder);
    make(mp3, "-ar 44100 -ac 2 -c:a libmp3lame -b:a 128k");
    make(wav, "-ar 16000 -ac 1 -c:a pcm_s16le");
  }
  ~Fixture() { std::filesystem::remove_all(folder); }

  // Ten minutes of a tone with noise, so the encoder has real work.
  void make(const std::string& path, std::string_view args) const {
    const std::string command = fmt::format(
        "ffmpeg -v quiet -y -f lavfi -i 'sine=frequency=440:sample_rate=44100:duration={0}' -f lavfi "
        "-i 'anoisesrc=a=0.1:r=44100:d={0}' -filter_complex amix=inputs=2 {1} '{2}'",
        kSeconds, args, path);
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "could not make %s\n", path.c_str());
  }

  std::filesystem::path folder;
  std::string mp3 = (folder / "ten_minutes.mp3").string();
  std::string wav = (folder / "ten_minutes.wav").string();
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void report(benchmark::State& state) {
  state.counters["realtime"] = benchmark::Counter(kSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void decode(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    auto audio = decode_audio_file(path);
    if (!audio) state.SkipWithError(audio.error().c_str());
    benchmark::DoNotOptimize(audio);
  }
  report(state);
}

// The decode a job makes of its file: the signal handed on and dropped.
void stream(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    auto file = open_audio_file(path);
    auto samples = file ? stream_audio_file(*file, [](std::span<const float>) { return true; })
                        : std::expected<std::uint64_t, std::string>(std::unexpected(file.error()));
    if (!samples) state.SkipWithError(samples.error().c_str());
    benchmark::DoNotOptimize(samples);
  }
  report(state);
}

void cli(benchmark::State& state, const std::string& path) {
  const std::string command = fmt::format("ffmpeg -v quiet -i '{}' -ac 1 -ar 16000 -f f32le - > /dev/null", path);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
  report(state);
}

const char* job_file(benchmark::State& state) {
  const char* path = std::getenv("KAVEL_BENCH_AUDIO_FILE");
  if (path == nullptr) state.SkipWithError("KAVEL_BENCH_AUDIO_FILE names no file");
  return path;
}

double peak_rss_mb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_FileJob(benchmark::State& state) {
  const char* path = job_file(state);
  if (path == nullptr) return;
  std::size_t chunks = 0;
  set_file_job_recogniser([&](std::span<const float>, const std::filesystem::path&, std::optional<std::string_view>) {
    ++chunks;
    return std::expected<std::string, std::string>("");
  });
  for (auto _ : state) run_file_transcription_job({"bench-job", path, std::make_shared<std::atomic<bool>>(false)});
  state.counters["chunks"] = static_cast<double>(chunks);
  state.counters["peak_rss_mb"] = peak_rss_mb();
}

void BM_FileJobFfmpegCli(benchmark::State& state) {
  if (const char* path = job_file(state)) cli(state, path);
  state.counters.erase("realtime");
}

void BM_DecodeMp3(benchmark::State& state) { decode(state, fixture().mp3); }
void BM_StreamMp3(benchmark::State& state) { stream(state, fixture().mp3); }
void BM_FfmpegCliMp3(benchmark::State& state) { cli(state, fixture().mp3); }
void BM_DecodeWav(benchmark::State& state) { decode(state, fixture().wav); }
void BM_StreamWav(benchmark::State& state) { stream(state, fixture().wav); }
void BM_FfmpegCliWav(benchmark::State& state) { cli(state, fixture().wav); }

BENCHMARK(BM_FileJob)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FileJobFfmpegCli)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_DecodeMp3)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StreamMp3)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FfmpegCliMp3)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_DecodeWav)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_StreamWav)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_FfmpegCliWav)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
