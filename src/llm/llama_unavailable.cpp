// Builds without the engines: llama.cpp is absent, so no model file is ever accepted and every
// pass takes its load-failure path.
#include "llm/internal/llama_binding.h"

namespace kavel {

std::expected<void, std::string> llama_binding_backend_init() { return {}; }
llama_model* llama_binding_load(const std::string&) { return nullptr; }
void llama_binding_free(llama_model*) {}
std::vector<std::int32_t> llama_binding_tokenize_prompt(const llama_vocab*, const Prompt&) { return {}; }
std::expected<RawGeneration, std::string> llama_binding_generate(llama_model*, const Prompt&, const GenerationParams&) {
  return std::unexpected("Failed to create llama context: null reference from llama.cpp");
}

}  // namespace kavel
