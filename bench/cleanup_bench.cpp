// The whole cleanup pipeline with the default settings, after a first call has compiled the
// patterns: a typical two-sentence dictation and a 2 KB one.
#include <benchmark/benchmark.h>

#include <string>

#include "cleanup/cleanup.h"
#include "settings/settings.h"

namespace {

const std::string kTwoSentences =
    "um so I think we should uh move the meeting to thursday at three pm, you know. "
    "can you send the the agenda to the team by tomorrow";

std::string two_kilobytes() {
  const std::string paragraph =
      "so the the release is scheduled for march fifth, and uh we still need to update the docs. "
      "i think the new parser handles like, most of the edge cases now. "
      "what do you think about moving the review to friday. "
      "send me the notes new line thanks for the help period ";
  std::string text;
  while (text.size() < 2048) text += paragraph;
  return text.substr(0, 2048);
}

void run(benchmark::State& state, const std::string& text) {
  const kavel::AppSettings settings = kavel::default_settings();
  benchmark::DoNotOptimize(kavel::cleanup_transcript(text, settings, false));  // compiles the patterns
  for (auto _ : state) benchmark::DoNotOptimize(kavel::cleanup_transcript(text, settings, false));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_CleanupTwoSentences(benchmark::State& state) { run(state, kTwoSentences); }
void BM_CleanupTwoKilobytes(benchmark::State& state) { run(state, two_kilobytes()); }

BENCHMARK(BM_CleanupTwoSentences)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CleanupTwoKilobytes)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
