#pragma once
// Language models in GGUF form for tests and benchmarks, built through llama.cpp's public API
// with the real Qwen2.5 tokenizer (copied from llama.cpp's vocabulary-only file) and made-up
// weights; no real weights are available here and none are ever committed.
//
// Random weights never produce an end token, so a test that needs a known answer uses a
// scripted model: its layers add nothing to the residual stream, every token's embedding holds a
// shared direction plus one direction of its own per script token, and the output rows are set
// so that each token predicts the next script token, the last one predicting <|im_end|> (or,
// looping, the first again). At a low temperature such a model answers any prompt with the
// script, exactly.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace kavel::testmodels {

struct LlmModelShape {
  int n_layer = 2;
  int n_embd = 64;
  int n_head = 4;
  int n_head_kv = 2;
  int n_ff = 128;
};

// Two tiny layers: loads and answers in well under a second (file of about 45 MB, nearly all of
// it the vocabulary-sized embedding and output matrices).
LlmModelShape tiny_llm_shape();
// The shape of the published Qwen2.5 0.5B model, for realistic timings.
LlmModelShape qwen25_half_b_shape();

struct LlmModelOptions {
  LlmModelShape shape = tiny_llm_shape();
  std::optional<std::string> script;  // the answer; its tokens must be distinct and none "\n"
  bool loop = false;                  // the script starts over instead of ending
  bool quantize_q4_k_m = false;       // written as Q4_K_M (through an F16 scratch file beside it)
  std::uint32_t seed = 1;
};

// The vocabulary-only GGUF file with the Qwen2 tokenizer in the pinned llama.cpp tree.
std::filesystem::path qwen2_vocab_path();

std::expected<void, std::string> write_llm_test_model(const std::filesystem::path& path, const LlmModelOptions& options);

// The same model at `path`, but made once per build of the calling program and shared by every
// process of it (each test runs in a process of its own, and making a model takes seconds): the
// file is generated into a cache under the temporary folder and hard-linked (or copied) to `path`.
std::expected<void, std::string> link_cached_llm_test_model(const std::filesystem::path& path,
                                                            const LlmModelOptions& options);

}  // namespace kavel::testmodels
