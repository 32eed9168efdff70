// Generation speed of generate_completion against the plain decode-and-sample loop of llama.cpp's
// own minimal example, on one model, with the same context parameters, threads and sampler
// chain, in the same run. The model has the shape of Qwen2.5 0.5B (made-up weights, Q4_K_M); it
// is generated once into the build folder beside this program.
//   KAVEL_BENCH_THREADS (default 4) sets the thread count of both sides.
#include <benchmark/benchmark.h>

#if KAVEL_TESTMODELS_LLM
#include <llama.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "llm/internal/generation.h"
#include "llm/internal/llama_binding.h"
#include "llm/llm.h"
#include "testmodels/llm_model.h"

namespace {

using namespace kavel;
namespace fs = std::filesystem;

int bench_threads() {
  const char* value = std::getenv("KAVEL_BENCH_THREADS");
  return value != nullptr ? std::max(1, std::atoi(value)) : 4;
}

fs::path model_path() {
  return fs::read_symlink("/proc/self/exe").parent_path() / "kavel-bench-qwen2.5-0.5b-shape-q4_k_m.gguf";
}

LlmModel& bench_model() {
  static const LlmModelHandle model = [] {
    llama_log_set([](ggml_log_level, const char*, void*) {}, nullptr);
    const auto path = model_path();
    if (!fs::exists(path)) {
      testmodels::LlmModelOptions options;
      options.shape = testmodels::qwen25_half_b_shape();
      options.quantize_q4_k_m = true;
      if (auto written = testmodels::write_llm_test_model(path, options); !written) {
        std::fprintf(stderr, "cannot make the model: %s\n", written.error().c_str());
        std::exit(1);
      }
    }
    auto loaded = load_llm_model(path);
    if (!loaded) {
      std::fprintf(stderr, "%s\n", loaded.error().c_str());
      std::exit(1);
    }
    return *loaded;
  }();
  return *model;
}

// A smart-cleanup prompt of exactly `total` tokens.
Prompt prompt_of(int total) {
  const llama_vocab* vocab = llama_model_get_vocab(bench_model().model);
  const auto fixed = llama_binding_tokenize_prompt(vocab, smart_cleanup_prompt(tone_description("natural"), "")).size();
  std::string text = "a";
  for (std::size_t i = fixed + 1; i < static_cast<std::size_t>(total); ++i) text += " a";
  return smart_cleanup_prompt(tone_description("natural"), text);
}

GenerationParams params_for(bool first_token_only) {
  auto params = smart_cleanup_params();
  params.n_threads = bench_threads();
  if (first_token_only) {
    params.cap_prompt_share = 0;
    params.cap_extra = 1;
  }
  return params;
}

std::string joined(const Prompt& prompt) {
  std::string text;
  for (const auto& piece : prompt) text += piece.text;
  return text;
}

// The loop of the minimal example: llama_batch_get_one, llama_decode, llama_sampler_sample.
int reference_generation(const Prompt& prompt, const GenerationParams& params) {
  llama_model* model = bench_model().model;
  const llama_vocab* vocab = llama_model_get_vocab(model);
  const std::string text = joined(prompt);
  const int n_prompt = -llama_tokenize(vocab, text.c_str(), static_cast<int>(text.size()), nullptr, 0, true, true);
  std::vector<llama_token> tokens(static_cast<std::size_t>(n_prompt));
  llama_tokenize(vocab, text.c_str(), static_cast<int>(text.size()), tokens.data(), n_prompt, true, true);

  auto context_params = llama_context_default_params();
  context_params.n_ctx = params.n_ctx;
  context_params.n_threads = params.n_threads;
  context_params.n_threads_batch = params.n_threads;
  llama_context* context = llama_init_from_model(model, context_params);
  llama_sampler* sampler = llama_sampler_chain_init(llama_sampler_chain_default_params());
  llama_sampler_chain_add(sampler, llama_sampler_init_temp(params.temperature));
  llama_sampler_chain_add(sampler, llama_sampler_init_top_p(0.95f, 1));
  llama_sampler_chain_add(sampler, llama_sampler_init_dist(42));

  const int budget = new_token_cap(params, n_prompt);
  llama_batch batch = llama_batch_get_one(tokens.data(), n_prompt);
  llama_token token = 0;
  int generated = 0;
  while (generated < budget) {
    if (llama_decode(context, batch) != 0) break;
    token = llama_sampler_sample(sampler, context, -1);
    if (llama_vocab_is_eog(vocab, token)) break;
    char piece[128];
    benchmark::DoNotOptimize(llama_token_to_piece(vocab, token, piece, sizeof piece, 0, false));
    batch = llama_batch_get_one(&token, 1);
    ++generated;
  }
  if (generated == budget) llama_decode(context, batch);  // the product decodes the last token too
  llama_sampler_free(sampler);
  llama_free(context);
  return generated;
}

// Tokens generate_completion produced: the whole cap when made-up weights never end the answer.
int product_generation(const Prompt& prompt, const GenerationParams& params) {
  const auto completion = generate_completion(bench_model(), prompt, params);
  if (completion) return completion->generated_tokens;
  const llama_vocab* vocab = llama_model_get_vocab(bench_model().model);
  return new_token_cap(params, static_cast<int>(llama_binding_tokenize_prompt(vocab, prompt).size()));
}

template <int (*Run)(const Prompt&, const GenerationParams&)>
void generation_speed(benchmark::State& state) {
  const auto prompt = prompt_of(100);
  const auto params = params_for(false);
  std::int64_t tokens = 0;
  for (auto _ : state) tokens += Run(prompt, params);
  state.counters["tokens_per_s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
  state.counters["threads"] = params.n_threads;
}

template <int (*Run)(const Prompt&, const GenerationParams&)>
void first_token_800(benchmark::State& state) {
  const auto prompt = prompt_of(800);
  const auto params = params_for(true);
  for (auto _ : state) benchmark::DoNotOptimize(Run(prompt, params));
  state.counters["threads"] = params.n_threads;
}

BENCHMARK(generation_speed<product_generation>)->Name("generate_completion/100_prompt_tokens")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(generation_speed<reference_generation>)->Name("reference_loop/100_prompt_tokens")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(first_token_800<product_generation>)->Name("generate_completion/first_token_800")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(first_token_800<reference_generation>)->Name("reference_loop/first_token_800")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
#else
// Without the engines there is no model to measure.
int main() { return 0; }
#endif
