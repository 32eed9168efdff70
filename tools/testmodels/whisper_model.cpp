#include "testmodels/whisper_model.h"

#include <fmt/format.h>

#include <cstring>
#include <algorithm>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

namespace kavel::testmodels {

namespace {

constexpr std::uint32_t kGgmlMagic = 0x67676d6c;
constexpr std::int32_t kFtypeF16 = 1;
constexpr std::int32_t kTypeF32 = 0;
constexpr std::int32_t kTypeF16 = 1;
constexpr int kMelFftBins = 201;

enum class Fill { Random, Ones, Zeros, Tenth };

class ModelWriter {
 public:
  ModelWriter(const std::filesystem::path& path, std::uint32_t seed) : out_(path, std::ios::binary), rng_(seed) {}

  bool ok() const { return static_cast<bool>(out_); }

  void i32(std::int32_t v) { out_.write(reinterpret_cast<const char*>(&v), sizeof v); }
  void u32(std::uint32_t v) { out_.write(reinterpret_cast<const char*>(&v), sizeof v); }
  void bytes(const std::string& s) { out_.write(s.data(), static_cast<std::streamsize>(s.size())); }

  void floats(std::size_t n, float scale) {
    std::vector<float> values(n);
    for (float& v : values) v = dist_(rng_) * scale;
    out_.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(n * sizeof(float)));
  }

  // One tensor record: dims (fastest first), name, type, then the data.
  void tensor(const std::string& name, std::vector<int> ne, bool half, Fill fill) {
    std::size_t n = 1;
    for (int d : ne) n *= static_cast<std::size_t>(d);
    i32(static_cast<std::int32_t>(ne.size()));
    i32(static_cast<std::int32_t>(name.size()));
    i32(half ? kTypeF16 : kTypeF32);
    for (int d : ne) i32(d);
    bytes(name);
    std::vector<float> values(n, fill == Fill::Ones ? 1.0f : fill == Fill::Tenth ? 0.1f : 0.0f);
    if (fill == Fill::Random) {
      for (float& v : values) v = dist_(rng_) * 0.05f;
    }
    if (row_override_) {
      const auto [row, value] = *row_override_;
      std::fill_n(values.begin() + static_cast<std::ptrdiff_t>(row) * ne[0], ne[0], value);
      row_override_.reset();
    }
    if (half) {
      std::vector<std::uint16_t> bits(n);
      for (std::size_t i = 0; i < n; ++i) {
        const _Float16 h = static_cast<_Float16>(values[i]);
        std::memcpy(&bits[i], &h, sizeof h);
      }
      out_.write(reinterpret_cast<const char*>(bits.data()), static_cast<std::streamsize>(n * 2));
    } else {
      out_.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(n * sizeof(float)));
    }
  }

  // The next tensor gets `value` in every element of row `row` (its fastest dimension).
  void override_next_row(int row, float value) { row_override_ = std::pair(row, value); }

  void close() { out_.close(); }

 private:
  std::ofstream out_;
  std::mt19937 rng_;
  std::normal_distribution<float> dist_{0.0f, 1.0f};
  std::optional<std::pair<int, float>> row_override_;
};

// Byte tokens first (so every text tokenises), then distinct lower-case words.
std::vector<std::string> vocabulary(int count) {
  std::vector<std::string> words;
  words.reserve(static_cast<std::size_t>(count));
  for (int b = 0; b < 256 && b < count; ++b) words.emplace_back(1, static_cast<char>(b));
  for (int i = 0; static_cast<int>(words.size()) < count; ++i) {
    std::string word = " ";
    for (int v = i;; v = v / 26 - 1) {
      word.insert(word.begin() + 1, static_cast<char>('a' + v % 26));
      if (v < 26) break;
    }
    words.push_back(std::move(word));
  }
  return words;
}

void attention(ModelWriter& w, const std::string& prefix, int s) {
  w.tensor(prefix + "_ln.weight", {s}, false, Fill::Ones);
  w.tensor(prefix + "_ln.bias", {s}, false, Fill::Zeros);
  w.tensor(prefix + ".query.weight", {s, s}, true, Fill::Random);
  w.tensor(prefix + ".query.bias", {s}, false, Fill::Zeros);
  w.tensor(prefix + ".key.weight", {s, s}, true, Fill::Random);
  w.tensor(prefix + ".value.weight", {s, s}, true, Fill::Random);
  w.tensor(prefix + ".value.bias", {s}, false, Fill::Zeros);
  w.tensor(prefix + ".out.weight", {s, s}, true, Fill::Random);
  w.tensor(prefix + ".out.bias", {s}, false, Fill::Zeros);
}

void mlp(ModelWriter& w, const std::string& block, int s) {
  w.tensor(block + ".mlp_ln.weight", {s}, false, Fill::Ones);
  w.tensor(block + ".mlp_ln.bias", {s}, false, Fill::Zeros);
  w.tensor(block + ".mlp.0.weight", {s, 4 * s}, true, Fill::Random);
  w.tensor(block + ".mlp.0.bias", {4 * s}, false, Fill::Zeros);
  w.tensor(block + ".mlp.2.weight", {4 * s, s}, true, Fill::Random);
  w.tensor(block + ".mlp.2.bias", {s}, false, Fill::Zeros);
}

}  // namespace

WhisperModelShape micro_whisper_shape() { return {}; }

WhisperModelShape tiny_whisper_shape() {
  return {.n_audio_ctx = 1500, .n_audio_state = 384, .n_audio_head = 6, .n_audio_layer = 4, .n_text_ctx = 448,
          .n_text_state = 384, .n_text_head = 6, .n_text_layer = 4, .n_mels = 80, .multilingual = false,
          .quick_end_of_text = true};
}

std::expected<void, std::string> write_random_whisper_model(const std::filesystem::path& path,
                                                            const WhisperModelShape& shape, std::uint32_t seed) {
  if (shape.n_audio_state != shape.n_text_state) return std::unexpected("audio and text state sizes must be equal");
  ModelWriter w(path, seed);
  if (!w.ok()) return std::unexpected(fmt::format("cannot write {}", path.string()));

  const int n_vocab = shape.multilingual ? 51865 : 51864;
  const int s = shape.n_audio_state;
  w.u32(kGgmlMagic);
  for (int v : {n_vocab, shape.n_audio_ctx, s, shape.n_audio_head, shape.n_audio_layer, shape.n_text_ctx,
                shape.n_text_state, shape.n_text_head, shape.n_text_layer, shape.n_mels, kFtypeF16}) {
    w.i32(v);
  }

  w.i32(shape.n_mels);
  w.i32(kMelFftBins);
  w.floats(static_cast<std::size_t>(shape.n_mels) * kMelFftBins, 0.02f);

  // The loader appends the special tokens (end of text, start of transcript ...) itself.
  const auto words = vocabulary(shape.multilingual ? 50257 : 50256);
  w.i32(static_cast<std::int32_t>(words.size()));
  for (const auto& word : words) {
    w.u32(static_cast<std::uint32_t>(word.size()));
    w.bytes(word);
  }

  w.tensor("encoder.positional_embedding", {s, shape.n_audio_ctx}, false, Fill::Random);
  w.tensor("encoder.conv1.weight", {3, shape.n_mels, s}, true, Fill::Random);
  w.tensor("encoder.conv1.bias", {1, s}, false, Fill::Zeros);
  w.tensor("encoder.conv2.weight", {3, s, s}, true, Fill::Random);
  w.tensor("encoder.conv2.bias", {1, s}, false, Fill::Zeros);
  w.tensor("encoder.ln_post.weight", {s}, false, Fill::Ones);
  w.tensor("encoder.ln_post.bias", {s}, false, Fill::Zeros);
  for (int i = 0; i < shape.n_audio_layer; ++i) {
    const std::string block = fmt::format("encoder.blocks.{}", i);
    mlp(w, block, s);
    attention(w, block + ".attn", s);
  }

  w.tensor("decoder.positional_embedding", {s, shape.n_text_ctx}, false, Fill::Random);
  // For a quick end, the final norm keeps a constant direction that only the end-of-text row
  // of the embedding (which also scores the next token) follows.
  const int end_of_text = shape.multilingual ? 50257 : 50256;
  if (shape.quick_end_of_text) w.override_next_row(end_of_text, 0.5f);
  w.tensor("decoder.token_embedding.weight", {s, n_vocab}, true, Fill::Random);
  w.tensor("decoder.ln.weight", {s}, false, shape.quick_end_of_text ? Fill::Tenth : Fill::Ones);
  w.tensor("decoder.ln.bias", {s}, false, shape.quick_end_of_text ? Fill::Ones : Fill::Zeros);
  for (int i = 0; i < shape.n_text_layer; ++i) {
    const std::string block = fmt::format("decoder.blocks.{}", i);
    mlp(w, block, s);
    attention(w, block + ".attn", s);
    attention(w, block + ".cross_attn", s);
  }

  w.close();
  if (!w.ok()) return std::unexpected(fmt::format("failed writing {}", path.string()));
  return {};
}

}  // namespace kavel::testmodels
