#include "llm/internal/llama_binding.h"

#include <llama.h>

#include <fmt/format.h>

#include <exception>
#include <memory>

#include "llm/internal/generation.h"

namespace kavel {

namespace {

constexpr llama_seq_id kSequence = 0;

struct ContextFree {
  void operator()(llama_context* context) const { llama_free(context); }
};
struct SamplerFree {
  void operator()(llama_sampler* sampler) const { llama_sampler_free(sampler); }
};
using ContextPtr = std::unique_ptr<llama_context, ContextFree>;
using SamplerPtr = std::unique_ptr<llama_sampler, SamplerFree>;

// Owns a batch allocated with llama_batch_init and remembers its capacity.
class Batch {
 public:
  explicit Batch(std::int32_t capacity) : batch_(llama_batch_init(capacity, 0, 1)), capacity_(capacity) {}
  ~Batch() { llama_batch_free(batch_); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  void clear() { batch_.n_tokens = 0; }

  std::expected<void, std::string> add(llama_token token, llama_pos pos, bool logits) {
    if (batch_.n_tokens >= capacity_) return std::unexpected(fmt::format("Batch add error: InsufficientSpace({})", capacity_));
    const auto i = batch_.n_tokens;
    batch_.token[i] = token;
    batch_.pos[i] = pos;
    batch_.n_seq_id[i] = 1;
    batch_.seq_id[i][0] = kSequence;
    batch_.logits[i] = logits;
    ++batch_.n_tokens;
    return {};
  }

  std::int32_t size() const { return batch_.n_tokens; }
  const llama_batch& get() const { return batch_; }

 private:
  llama_batch batch_;
  std::int32_t capacity_;
};

std::string decode_error_name(std::int32_t result) {
  switch (result) {
    case 1: return "NoKvCacheSlot";
    case -1: return "NTokensZero";
    default: return fmt::format("Unknown({})", result);
  }
}

// A short buffer makes llama.cpp return the needed size as a negative count: grow and retry,
// never keep a cut list.
std::vector<llama_token> tokenize(const llama_vocab* vocab, const std::string& text, bool parse_control) {
  std::vector<llama_token> tokens(text.size() + 2);
  for (;;) {
    const auto count = llama_tokenize(vocab, text.data(), static_cast<std::int32_t>(text.size()), tokens.data(),
                                      static_cast<std::int32_t>(tokens.size()), false, parse_control);
    if (count >= 0) {
      tokens.resize(static_cast<std::size_t>(count));
      return tokens;
    }
    tokens.resize(static_cast<std::size_t>(-static_cast<std::int64_t>(count)));
  }
}

void append_piece(const llama_vocab* vocab, llama_token token, std::string& out) {
  char small[64];
  const auto count = llama_token_to_piece(vocab, token, small, sizeof small, 0, false);
  if (count >= 0) {
    out.append(small, static_cast<std::size_t>(count));
    return;
  }
  std::string large(static_cast<std::size_t>(-count), '\0');
  const auto written = llama_token_to_piece(vocab, token, large.data(), static_cast<std::int32_t>(large.size()), 0, false);
  if (written > 0) out.append(large.data(), static_cast<std::size_t>(written));
}

SamplerPtr make_sampler(float temperature) {
  SamplerPtr chain(llama_sampler_chain_init(llama_sampler_chain_default_params()));
  llama_sampler_chain_add(chain.get(), llama_sampler_init_temp(temperature));
  llama_sampler_chain_add(chain.get(), llama_sampler_init_top_p(0.95f, 1));
  llama_sampler_chain_add(chain.get(), llama_sampler_init_dist(42));
  return chain;
}

}  // namespace

std::expected<void, std::string> llama_binding_backend_init() {
  try {
    llama_backend_init();
    return {};
  } catch (const std::exception& failure) {
    return std::unexpected(fmt::format("Failed to initialize llama.cpp backend: {}", failure.what()));
  }
}

llama_model* llama_binding_load(const std::string& path_utf8) {
  return llama_model_load_from_file(path_utf8.c_str(), llama_model_default_params());
}

void llama_binding_free(llama_model* model) { llama_model_free(model); }

std::vector<std::int32_t> llama_binding_tokenize_prompt(const llama_vocab* vocab, const Prompt& prompt) {
  std::vector<std::int32_t> tokens;
  if (llama_vocab_get_add_bos(vocab)) tokens.push_back(llama_vocab_bos(vocab));
  for (const auto& piece : prompt) {
    const auto part = tokenize(vocab, piece.text, piece.fixed);
    tokens.insert(tokens.end(), part.begin(), part.end());
  }
  return tokens;
}

std::expected<RawGeneration, std::string> llama_binding_generate(llama_model* model, const Prompt& prompt,
                                                                 const GenerationParams& params) {
  const llama_vocab* vocab = llama_model_get_vocab(model);
  const auto tokens = llama_binding_tokenize_prompt(vocab, prompt);
  RawGeneration raw;
  raw.prompt_tokens = static_cast<int>(tokens.size());
  if (tokens.empty() || raw.prompt_tokens > params.prompt_token_limit) {
    raw.stop = GenerationStop::TooLong;
    return raw;
  }

  auto context_params = llama_context_default_params();
  context_params.n_ctx = params.n_ctx;
  context_params.n_threads = params.n_threads;
  context_params.n_threads_batch = params.n_threads;
  ContextPtr context(llama_init_from_model(model, context_params));
  if (!context) return std::unexpected("Failed to create llama context: null reference from llama.cpp");

  Batch batch(static_cast<std::int32_t>(params.n_ctx));
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (auto added = batch.add(tokens[i], static_cast<llama_pos>(i), i + 1 == tokens.size()); !added) {
      return std::unexpected(std::move(added.error()));
    }
  }
  if (const auto result = llama_decode(context.get(), batch.get()); result != 0) {
    return std::unexpected(fmt::format("Context decode failed: {}", decode_error_name(result)));
  }

  const auto sampler = make_sampler(params.temperature);
  int budget = new_token_cap(params, raw.prompt_tokens);
  auto position = static_cast<llama_pos>(tokens.size());
  for (;;) {
    // llama_sampler_sample also accepts the token into the chain.
    const llama_token token = llama_sampler_sample(sampler.get(), context.get(), batch.size() - 1);
    if (llama_vocab_is_eog(vocab, token)) {
      raw.stop = GenerationStop::EndOfGeneration;
      return raw;
    }
    append_piece(vocab, token, raw.bytes);
    batch.clear();
    if (auto added = batch.add(token, position, true); !added) return std::unexpected(std::move(added.error()));
    if (const auto result = llama_decode(context.get(), batch.get()); result != 0) {
      raw.stop = GenerationStop::DecodeFailed;
      raw.decode_error = decode_error_name(result);
      return raw;
    }
    ++raw.generated_tokens;
    ++position;
    if (--budget == 0) {
      raw.stop = GenerationStop::CapReached;
      return raw;
    }
  }
}

}  // namespace kavel
