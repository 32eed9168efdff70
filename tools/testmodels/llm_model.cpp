#include "testmodels/llm_model.h"

#include <ggml-backend.h>
#include <ggml.h>
#include <gguf.h>
#include <llama.h>

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace kavel::testmodels {

namespace {

struct GgufFree {
  void operator()(gguf_context* context) const { gguf_free(context); }
};
struct ModelFree {
  void operator()(llama_model* model) const { llama_model_free(model); }
};
using GgufPtr = std::unique_ptr<gguf_context, GgufFree>;
using ModelPtr = std::unique_ptr<llama_model, ModelFree>;

constexpr float kSharedWeight = 1.0f;  // every token's embedding along the shared direction
constexpr float kOwnWeight = 4.0f;     // a script token's embedding along its own direction
constexpr float kOutputGain = 4.0f;    // makes the scripted next token win by a wide margin

// What the tensor-data callback needs to fill each tensor.
struct Filler {
  int n_embd = 0;
  bool scripted = false;
  std::vector<std::int32_t> script;  // token ids; none: the answer ends at once
  std::int32_t end_token = -1;       // <|im_end|>, or -1 with a looping script
  std::mt19937 rng;

  std::vector<float> values(const ggml_tensor* tensor) {
    const std::string name = tensor->name;
    std::vector<float> out(static_cast<std::size_t>(ggml_nelements(tensor)), 0.0f);
    if (name.ends_with("norm.weight")) {
      std::fill(out.begin(), out.end(), 1.0f);
    } else if (scripted && name == "token_embd.weight") {
      fill_embeddings(out);
    } else if (scripted && name == "output.weight") {
      fill_output(out);
    } else if (scripted && (name.ends_with("attn_output.weight") || name.ends_with("ffn_down.weight"))) {
      // layers then add nothing to the residual stream
    } else {
      std::normal_distribution<float> noise(0.0f, 0.02f);
      for (float& v : out) v = noise(rng);
    }
    return out;
  }

  float& at(std::vector<float>& rows, std::int32_t row, int column) const {
    return rows[static_cast<std::size_t>(row) * static_cast<std::size_t>(n_embd) + static_cast<std::size_t>(column)];
  }

  void fill_embeddings(std::vector<float>& rows) const {
    const auto n_rows = static_cast<std::int32_t>(rows.size() / static_cast<std::size_t>(n_embd));
    for (std::int32_t row = 0; row < n_rows; ++row) at(rows, row, 0) = kSharedWeight;
    for (std::size_t k = 0; k < script.size(); ++k) at(rows, script[k], static_cast<int>(k) + 1) = kOwnWeight;
  }

  void fill_output(std::vector<float>& rows) const {
    if (script.empty()) {
      at(rows, end_token, 0) = kOutputGain;
      return;
    }
    at(rows, script.front(), 0) = kOutputGain;  // after any other token the script begins
    for (std::size_t k = 0; k + 1 < script.size(); ++k) at(rows, script[k + 1], static_cast<int>(k) + 1) = kOutputGain;
    const std::int32_t after_last = end_token >= 0 ? end_token : script.front();
    at(rows, after_last, static_cast<int>(script.size())) += kOutputGain;
  }
};

void set_tensor_data(ggml_tensor* tensor, void* user_data) {
  auto* filler = static_cast<Filler*>(user_data);
  const auto values = filler->values(tensor);
  if (tensor->type == GGML_TYPE_F16) {
    std::vector<ggml_fp16_t> half(values.size());
    ggml_fp32_to_fp16_row(values.data(), half.data(), static_cast<std::int64_t>(values.size()));
    ggml_backend_tensor_set(tensor, half.data(), 0, ggml_nbytes(tensor));
  } else {
    ggml_backend_tensor_set(tensor, values.data(), 0, ggml_nbytes(tensor));
  }
}

std::vector<std::int32_t> tokenize(const llama_vocab* vocab, const std::string& text, bool parse_control) {
  std::vector<std::int32_t> tokens(text.size() + 8);
  const int count = llama_tokenize(vocab, text.data(), static_cast<std::int32_t>(text.size()), tokens.data(),
                                   static_cast<std::int32_t>(tokens.size()), false, parse_control);
  tokens.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  return tokens;
}

std::string piece(const llama_vocab* vocab, std::int32_t token) {
  char buffer[256];
  const int n = llama_token_to_piece(vocab, token, buffer, sizeof buffer, 0, true);
  return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

std::expected<void, std::string> prepare_script(const LlmModelOptions& options, Filler& filler) {
  if (!options.script) return {};
  filler.scripted = true;
  auto params = llama_model_default_params();
  params.vocab_only = true;
  ModelPtr vocab_model(llama_model_load_from_file(qwen2_vocab_path().c_str(), params));
  if (!vocab_model) return std::unexpected(fmt::format("cannot read the vocabulary {}", qwen2_vocab_path().string()));
  const llama_vocab* vocab = llama_model_get_vocab(vocab_model.get());

  filler.script = tokenize(vocab, *options.script, false);
  if (filler.script.empty() && options.loop) return std::unexpected("an empty script cannot loop");
  if (static_cast<int>(filler.script.size()) + 1 > options.shape.n_embd) {
    return std::unexpected(fmt::format("the script has {} tokens; at most {} fit", filler.script.size(), options.shape.n_embd - 1));
  }
  std::set<std::int32_t> seen;
  for (const auto token : filler.script) {
    if (!seen.insert(token).second) return std::unexpected(fmt::format("the script repeats the token '{}'", piece(vocab, token)));
    if (piece(vocab, token) == "\n" || llama_vocab_is_eog(vocab, token)) {
      return std::unexpected("the script may not contain a line feed or an end token");
    }
  }
  if (!options.loop) {
    const auto end = tokenize(vocab, "<|im_end|>", true);
    if (end.size() != 1) return std::unexpected("the vocabulary has no <|im_end|> token");
    filler.end_token = end.front();
  }
  return {};
}

void declare_half(gguf_context* metadata, const std::string& name) {
  ggml_tensor tensor;
  std::memset(&tensor, 0, sizeof tensor);
  tensor.type = GGML_TYPE_F16;
  ggml_set_name(&tensor, name.c_str());
  gguf_add_tensor(metadata, &tensor);
}

GgufPtr model_metadata(const LlmModelShape& shape, gguf_context* vocabulary) {
  GgufPtr metadata(gguf_init_empty());
  gguf_set_kv(metadata.get(), vocabulary);
  gguf_set_val_str(metadata.get(), "general.architecture", "qwen2");
  gguf_set_val_str(metadata.get(), "general.name", "kavel-test-model");
  gguf_set_val_u32(metadata.get(), "qwen2.block_count", static_cast<std::uint32_t>(shape.n_layer));
  gguf_set_val_u32(metadata.get(), "qwen2.context_length", 32768);
  gguf_set_val_u32(metadata.get(), "qwen2.embedding_length", static_cast<std::uint32_t>(shape.n_embd));
  gguf_set_val_u32(metadata.get(), "qwen2.feed_forward_length", static_cast<std::uint32_t>(shape.n_ff));
  gguf_set_val_u32(metadata.get(), "qwen2.attention.head_count", static_cast<std::uint32_t>(shape.n_head));
  gguf_set_val_u32(metadata.get(), "qwen2.attention.head_count_kv", static_cast<std::uint32_t>(shape.n_head_kv));
  gguf_set_val_f32(metadata.get(), "qwen2.attention.layer_norm_rms_epsilon", 1e-6f);
  gguf_set_val_f32(metadata.get(), "qwen2.rope.freq_base", 1000000.0f);
  // Matrices in half precision keep the file (and the scratch copy of the large shape) small.
  declare_half(metadata.get(), "token_embd.weight");
  declare_half(metadata.get(), "output.weight");
  for (int layer = 0; layer < shape.n_layer; ++layer) {
    for (const char* matrix : {"attn_q", "attn_k", "attn_v", "attn_output", "ffn_gate", "ffn_up", "ffn_down"}) {
      declare_half(metadata.get(), fmt::format("blk.{}.{}.weight", layer, matrix));
    }
  }
  return metadata;
}

std::expected<void, std::string> quantize(const std::filesystem::path& from, const std::filesystem::path& to) {
  auto params = llama_model_quantize_default_params();
  params.ftype = LLAMA_FTYPE_MOSTLY_Q4_K_M;
  if (llama_model_quantize(from.c_str(), to.c_str(), &params) != 0) return std::unexpected("quantisation failed");
  return {};
}

// The calling program's build: a rebuilt program (and so a changed generator) gets a cache of its own.
std::string program_build() {
  struct stat st {};
  if (::stat("/proc/self/exe", &st) != 0) return "unknown";
  return fmt::format("{:x}-{:x}-{:x}.{:x}", st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
}

std::string options_key(const LlmModelOptions& o) {
  const auto& s = o.shape;
  const std::string all = fmt::format("{} {} {} {} {} {} {} {} {} {}", s.n_layer, s.n_embd, s.n_head, s.n_head_kv,
                                      s.n_ff, o.script.has_value(), o.script.value_or(""), o.loop, o.quantize_q4_k_m,
                                      o.seed);
  return fmt::format("{:016x}", std::hash<std::string>{}(all));
}

// Every rebuild makes a cache of its own (about 200 MB): those of earlier builds are removed once
// an hour old, longer than a test run takes, so that a run of another build still finds its own.
void remove_stale_caches(const std::filesystem::path& root, const std::filesystem::path& current) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const auto cutoff = fs::file_time_type::clock::now() - std::chrono::hours(1);
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    if (entry.path() == current) continue;
    std::error_code time_error;
    if (entry.last_write_time(time_error) < cutoff && !time_error) fs::remove_all(entry.path(), ec);
  }
}

}  // namespace

std::expected<void, std::string> link_cached_llm_test_model(const std::filesystem::path& path,
                                                            const LlmModelOptions& options) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "kavel-test-llm-models";
  const fs::path cache = root / program_build();
  const fs::path cached = cache / (options_key(options) + ".gguf");
  std::error_code ec;
  if (!fs::exists(cached, ec)) {
    fs::create_directories(cache, ec);
    if (ec) return std::unexpected(fmt::format("cannot create {}: {}", cache.string(), ec.message()));
    remove_stale_caches(root, cache);
    // Written under a name of this process's own, then renamed: a process starting at the same
    // time sees either no file or a whole one.
    const fs::path scratch = cache / fmt::format("{}.{}.part", cached.filename().string(), ::getpid());
    if (auto written = write_llm_test_model(scratch, options); !written) return written;
    fs::rename(scratch, cached, ec);
    if (ec) return std::unexpected(fmt::format("cannot rename {}: {}", scratch.string(), ec.message()));
  }
  fs::remove(path, ec);
  fs::create_hard_link(cached, path, ec);
  if (ec) fs::copy_file(cached, path, fs::copy_options::overwrite_existing, ec);
  if (ec) return std::unexpected(fmt::format("cannot copy {} to {}: {}", cached.string(), path.string(), ec.message()));
  return {};
}

LlmModelShape tiny_llm_shape() { return {}; }

LlmModelShape qwen25_half_b_shape() { return {24, 896, 14, 2, 4864}; }

std::filesystem::path qwen2_vocab_path() { return KAVEL_QWEN2_VOCAB; }

std::expected<void, std::string> write_llm_test_model(const std::filesystem::path& path, const LlmModelOptions& options) {
  llama_backend_init();
  Filler filler;
  filler.n_embd = options.shape.n_embd;
  filler.rng.seed(options.seed);
  if (auto prepared = prepare_script(options, filler); !prepared) return prepared;

  gguf_init_params read_params{true, nullptr};
  GgufPtr vocabulary(gguf_init_from_file(qwen2_vocab_path().c_str(), read_params));
  if (!vocabulary) return std::unexpected(fmt::format("cannot read {}", qwen2_vocab_path().string()));
  const auto metadata = model_metadata(options.shape, vocabulary.get());

  ModelPtr model(llama_model_init_from_user(metadata.get(), set_tensor_data, &filler, llama_model_default_params()));
  if (!model) return std::unexpected("llama.cpp refused the model description");
  if (!options.quantize_q4_k_m) {
    llama_model_save_to_file(model.get(), path.c_str());
    return {};
  }
  auto scratch = path;
  scratch += ".f16";
  llama_model_save_to_file(model.get(), scratch.c_str());
  model.reset();
  auto quantized = quantize(scratch, path);
  std::error_code ignored;
  std::filesystem::remove(scratch, ignored);
  return quantized;
}

}  // namespace kavel::testmodels
