// Throughput of the Unicode helpers on a transcript-sized text, ASCII and mixed.
#include <benchmark/benchmark.h>

#include <string>

#include "core/unicode.h"

namespace {

std::string sample(bool ascii) {
  const std::string sentence = ascii ? "So the meeting is moved to Thursday at three, okay? "
                                     : "Straße café naïve ΟΔΟΣ 中文 so the meeting moves. ";
  std::string text;
  while (text.size() < 2000) text += sentence;
  return "  " + text + (ascii ? "  " : "\u3000 ");
}

template <typename Fn>
void run(benchmark::State& state, Fn fn) {
  const std::string text = sample(state.range(0) != 0);
  for (auto _ : state) benchmark::DoNotOptimize(fn(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_IsValidUtf8(benchmark::State& state) { run(state, [](const std::string& t) { return kavel::is_valid_utf8(t); }); }
void BM_CountCodePoints(benchmark::State& state) { run(state, [](const std::string& t) { return kavel::count_code_points(t); }); }
void BM_Trim(benchmark::State& state) { run(state, [](const std::string& t) { return kavel::trim(t); }); }
void BM_ToLower(benchmark::State& state) { run(state, [](const std::string& t) { return kavel::to_lower(t); }); }
void BM_UpperFirst(benchmark::State& state) { run(state, [](const std::string& t) { return kavel::upper_first(kavel::trim(t)); }); }
void BM_IterateAlphanumeric(benchmark::State& state) {
  run(state, [](const std::string& t) {
    std::size_t count = 0;
    for (char32_t cp : kavel::code_points(t)) count += kavel::is_alphanumeric(cp);
    return count;
  });
}

// Argument 1: ASCII text; 0: mixed scripts.
BENCHMARK(BM_IsValidUtf8)->Arg(1)->Arg(0);
BENCHMARK(BM_CountCodePoints)->Arg(1)->Arg(0);
BENCHMARK(BM_Trim)->Arg(1)->Arg(0);
BENCHMARK(BM_ToLower)->Arg(1)->Arg(0);
BENCHMARK(BM_UpperFirst)->Arg(1)->Arg(0);
BENCHMARK(BM_IterateAlphanumeric)->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
