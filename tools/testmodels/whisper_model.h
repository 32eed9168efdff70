#pragma once
// Random-weight Whisper models in whisper.cpp's ggml file layout, for tests and benchmarks only:
// no real weights are available here, and none are ever committed. The text such a model
// recognises is meaningless, but it runs every stage of the engine exactly as a real one would.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

namespace kavel::testmodels {

struct WhisperModelShape {
  int n_audio_ctx = 1500;  // 30 s of mel frames after the stride-2 convolution
  int n_audio_state = 64;
  int n_audio_head = 2;
  int n_audio_layer = 1;
  int n_text_ctx = 64;     // bounds every decode to n_text_ctx / 2 tokens
  int n_text_state = 64;
  int n_text_head = 2;
  int n_text_layer = 1;
  int n_mels = 80;
  bool multilingual = false;
  // Makes the decoder end each segment right after its first timestamp, as a model does on
  // short audio, so a model of real size decodes in bounded time instead of rambling on.
  bool quick_end_of_text = false;
};

// The smallest shape the engine accepts comfortably: loads and transcribes in well under a second.
WhisperModelShape micro_whisper_shape();
// The dimensions of the published "tiny" model (39 M parameters), for realistic timings; its
// decoder ends each segment quickly.
WhisperModelShape tiny_whisper_shape();

// Writes a model of this shape with weights drawn from `seed` (F16 matrices, F32 norms and
// biases). The vocabulary holds every single byte, so any prompt can be tokenised.
std::expected<void, std::string> write_random_whisper_model(const std::filesystem::path& path,
                                                            const WhisperModelShape& shape, std::uint32_t seed = 1);

}  // namespace kavel::testmodels
