// Cost of the number, date, address, directive, Markdown and jargon stages on a 2 KB
// transcript: each stage alone, all of them in pipeline order, and hostile inputs.
#include <benchmark/benchmark.h>

#include <string>

#include "cleanup/internal/rule_cues.h"
#include "cleanup/internal/stages.h"

namespace {

using Stage = std::string (*)(std::string);

constexpr Stage kStages[] = {
    kavel::evaluate_inline_math,      kavel::format_numbers_and_units,      kavel::format_dates_and_times,
    kavel::format_paths_and_networks, kavel::apply_tone_and_directives,     kavel::format_markdown,
    kavel::apply_tech_jargon,         kavel::apply_conversational_acronyms, kavel::format_urls_and_emails,
};

std::string repeat_to(std::string_view piece, std::size_t size) {
  std::string text;
  while (text.size() < size) text += piece;
  return text;
}

// A dictation that touches most stages in every sentence, repeated to 2 KB.
std::string dense_transcript() {
  return repeat_to(
      "So the meeting moved to monday at 3 pm, and what is 15 percent of 80 anyway? The new server costs "
      "25 dollars a month with 16 gigabytes of memory. Call 555 1212 or mail john dot smith at example dot com, "
      "the logs are in slash var slash log. FYI the a p i for the g p u cluster is on git hub. ",
      2048);
}

std::string plain_prose() {
  return repeat_to("I walked down to the harbour this morning and watched the boats come in with the tide. ", 2048);
}

// An ordinary work dictation of about 2 KB: mostly prose, with a few times, dates and numbers.
std::string work_dictation() {
  return repeat_to(
      "Hi team, thanks for joining the call this morning. As we discussed, the launch is moving to march 14 "
      "because the last round of testing found a few issues with the sync feature. I spoke with Dana and she "
      "thinks we can have the fixes ready by Thursday, but I would rather give ourselves some extra room. "
      "Please take a look at the updated plan and let me know if anything looks off. The budget stays at "
      "about 40 thousand, and we still expect around 15 percent more sign ups after the release. We will meet "
      "again next monday at 10 am to go over the results. ",
      2048);
}

std::string sample(std::int64_t which) {
  switch (which) {
    case 0:
      return plain_prose();
    case 1:
      return work_dictation();
    default:
      return dense_transcript();
  }
}

void BM_Stage(benchmark::State& state) {
  const Stage stage = kStages[state.range(0)];
  const std::string text = sample(state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(stage(text));
}

// All stages in pipeline order, with or without the cue tests.
void run_all_stages(benchmark::State& state, const std::string& text) {
  kavel::set_cue_tests_enabled(state.range(1) != 0);
  for (auto _ : state) {
    std::string out = text;
    for (Stage stage : kStages) out = stage(std::move(out));
    benchmark::DoNotOptimize(out);
  }
  kavel::set_cue_tests_enabled(true);
}

void BM_AllStages(benchmark::State& state) { run_all_stages(state, sample(state.range(0))); }

// Inputs built to make patterns backtrack (see tests/cleanup/hostile_inputs_test.cpp).
std::string hostile(std::int64_t which) {
  switch (which) {
    case 0:
      return repeat_to("a.", 2048);
    case 1:
      return repeat_to("a.", 2000) + "a at b dot x";
    case 10:
      return repeat_to("a.", 2000) + "a x dot com";
    case 2:
      return repeat_to("dot", 90) + " at example dot com";
    case 3:
      return repeat_to("xdot ", 150) + "at b dot com";
    case 4:
      return repeat_to("bold ", 2000) + "\n.\nnow end bold";
    case 5:
      return repeat_to("make ", 2000) + "\n.\nnot bold";
    case 6:
      return repeat_to("highlight ", 2000) + "\n.\nnow end highlight";
    case 7:
      return "collapsible details " + repeat_to("a ", 2000) + "\n.\nnewline x end details";
    case 8:
      return repeat_to("one two three four five six seven eight nine zero ", 2048);
    default:
      return repeat_to("1 plus ", 2048);
  }
}

void BM_AllStagesHostile(benchmark::State& state) { run_all_stages(state, hostile(state.range(0))); }

// Arguments: the stage (in pipeline order), then the text: 0 plain prose, 1 an ordinary work
// dictation, 2 a transcript that touches most stages in every sentence.
BENCHMARK(BM_Stage)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);
// Arguments: the text as above, then 1 with the cue tests or 0 without them.
BENCHMARK(BM_AllStages)->ArgsProduct({{0, 1, 2}, {1, 0}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AllStagesHostile)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {1, 0}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
