#pragma once
// One generation with the loaded model: a ChatML prompt in, the model's answer out. The rewrite
// passes (llm/passes.h) and the selection transform each run it with their own fixed
// parameter set; each run makes a fresh context, batch and sampler and frees them at its end.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "llm/llm.h"

namespace kavel {

struct GenerationParams {
  std::uint32_t n_ctx = 1024;       // context length; the batch holds as many tokens
  int prompt_token_limit = 800;     // longer prompts are not run at all
  float temperature = 0.2f;
  int cap_prompt_share = 192;       // new-token cap: min(prompt tokens, this) + cap_extra
  int cap_extra = 64;
  int n_threads = 1;                // for generation and for batch processing
};

// The three sets, with the product's thread count (generation_thread_count). Tests and
// benchmarks change n_threads on a copy: ggml's threads spin while they wait, so on a loaded
// machine more threads can be far slower.
GenerationParams smart_cleanup_params();
GenerationParams profile_cleanup_params();
GenerationParams selection_transform_params();

// One thread per logical processor, at least 1 and at most 8.
int generation_thread_count();

// How many tokens the answer to a prompt of `prompt_tokens` tokens may have.
int new_token_cap(const GenerationParams& params, int prompt_tokens);

// A prompt is fixed text with the values put between it. Only fixed text has its control-token
// markers ("<|im_start|>") read as control tokens: a dictation or a selection that contains the
// same characters is tokenised as plain text, so it can never close the user turn and speak as
// the system.
struct PromptPiece {
  std::string text;
  bool fixed = false;
};
using Prompt = std::vector<PromptPiece>;

// The ChatML prompts of the three uses; the values are trimmed of surrounding white space.
Prompt smart_cleanup_prompt(std::string_view tone_description, std::string_view text);
Prompt profile_cleanup_prompt(std::string_view instructions, std::string_view text);
Prompt selection_transform_prompt(std::string_view instruction, std::string_view selection);

// The description the smart-cleanup prompt gives for a tone name (compared case-sensitively;
// unknown names get the faithful-transcription description).
std::string_view tone_description(std::string_view tone);

enum class CompletionKind { TooLong, Text };

struct Completion {
  CompletionKind kind = CompletionKind::Text;
  std::string text;  // Text: the answer, trimmed of white space and wrapping quotes; may be empty
  int prompt_tokens = 0;
  int generated_tokens = 0;
};

// TooLong when the prompt has no tokens or more than the limit. An answer is complete only when
// the model ends it: reaching the new-token cap or a failed decode gives the error "Language model
// answer cut off: {}", so a caller never delivers the first part of a text as if it were all of
// it. Other errors: "Failed to create llama context: {}", "Batch add error: {}", "Context decode
// failed: {}".
std::expected<Completion, std::string> generate_completion(const LlmModel& model, const Prompt& prompt,
                                                           const GenerationParams& params);

// The answer as delivered: white space, then the double quotes wrapping the whole answer, then
// white space again trimmed away. Quotes are taken off only when the answer both begins and ends
// with one, so a quotation closing the text keeps its closing mark.
std::string trim_answer(std::string_view answer);

}  // namespace kavel
