#pragma once
// The calls into llama.cpp, kept to this one seam so the module builds (and its pure parts are
// tested) without the library; builds without the engines refuse every model.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "llm/llm.h"

struct llama_model;
struct llama_vocab;

namespace kavel {

// llama_backend_init; an error text when it fails.
std::expected<void, std::string> llama_binding_backend_init();

// A model from a GGUF file with the engine's default model parameters, or null when refused.
llama_model* llama_binding_load(const std::string& path_utf8);
void llama_binding_free(llama_model* model);

// The prompt's tokens: fixed pieces with control-token parsing, values without, joined in
// order, with the vocabulary's start token once at the front when it wants one.
std::vector<std::int32_t> llama_binding_tokenize_prompt(const llama_vocab* vocab, const Prompt& prompt);

enum class GenerationStop { TooLong, EndOfGeneration, CapReached, DecodeFailed };

// The answer as the model produced it, before trimming.
struct RawGeneration {
  GenerationStop stop = GenerationStop::EndOfGeneration;
  std::string bytes;          // the pieces' bytes joined; decoded as UTF-8 only at the end
  std::string decode_error;   // DecodeFailed: the failure's name
  int prompt_tokens = 0;
  int generated_tokens = 0;
};

// Tokenise, decode the prompt, then sample until an end token, the cap or a failed decode.
std::expected<RawGeneration, std::string> llama_binding_generate(llama_model* model, const Prompt& prompt,
                                                                 const GenerationParams& params);

}  // namespace kavel
