// A 256 MiB model download from the fake hub through the worker, against the curl command-line
// tool fetching the same file from the same server in the same run. Compare the two rates.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

#include "../tests/support/fake_model_hub.h"
#include "models/internal/download.h"

namespace {

using namespace kavel;

constexpr std::size_t kFileSize = 256u << 20;
constexpr std::string_view kPath = "/bench/model/resolve/main/model.bin";

struct Fixture {
  Fixture() : folder(std::filesystem::temp_directory_path() / fmt::format("kavel-models-bench-{}", ::getpid())) {
    std::filesystem::create_directories(folder);
    std::string body(kFileSize, '\0');
    for (std::size_t i = 0; i < body.size(); i += 4096) body[i] = static_cast<char>(i >> 12);
    hub.serve(std::string(kPath), std::move(body));
  }
  ~Fixture() { std::filesystem::remove_all(folder); }

  test_support::FakeModelHub hub;
  std::filesystem::path folder;
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void download(benchmark::State& state, bool with_digest) {
  Fixture& f = fixture();
  ModelInfo model;
  model.id = "bench";
  model.filename = "bench.bin";
  model.url = f.hub.base_url() + std::string(kPath);
  model.size_bytes = kFileSize;
  if (with_digest) model.sha256 = std::string(64, '0');  // hashed in full, then refused
  for (auto _ : state) {
    run_model_download(make_download_context(model, f.folder, std::make_shared<DownloadFlags>()));
    state.PauseTiming();
    std::filesystem::remove(f.folder / "bench.bin");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

void BM_WorkerDownload(benchmark::State& state) { download(state, false); }
void BM_WorkerDownloadAndHash(benchmark::State& state) { download(state, true); }

void BM_CurlDownload(benchmark::State& state) {
  Fixture& f = fixture();
  const auto out = f.folder / "curl.bin";
  const std::string command = fmt::format("curl -s -o '{}' '{}{}'", out.string(), f.hub.base_url(), kPath);
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  std::filesystem::remove(out);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileSize));
}

BENCHMARK(BM_WorkerDownload)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_WorkerDownloadAndHash)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CurlDownload)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
