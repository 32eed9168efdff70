// The three engines linked into one process: the embedded voice model runs on ONNX Runtime,
// llama.cpp tokenizes with a vocabulary-only model, whisper.cpp refuses bad model files.
#include <gtest/gtest.h>

#include <llama.h>
#include <onnxruntime_cxx_api.h>
#include <whisper.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vad/internal/embedded_model.h"

namespace {

std::filesystem::path temp_file(const std::string& name, const std::string& contents) {
  auto path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path, std::ios::binary) << contents;
  return path;
}

}  // namespace

TEST(Engines, EmbeddedSileroModelScoresSilenceLow) {
  const auto model = kavel::embedded_silero_model();
  ASSERT_EQ(model.size(), 2'327'524u);

  Ort::Env env(ORT_LOGGING_LEVEL_WARNING, "engines-test");
  Ort::SessionOptions options;
  options.SetIntraOpNumThreads(1);
  Ort::Session session(env, model.data(), model.size(), options);

  std::array<float, 512> frame{};
  std::array<float, 2 * 1 * 128> state{};
  std::array<int64_t, 1> rate{16000};
  const std::array<int64_t, 2> frame_shape{1, 512};
  const std::array<int64_t, 3> state_shape{2, 1, 128};
  auto memory = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
  std::array<Ort::Value, 3> inputs{
      Ort::Value::CreateTensor<float>(memory, frame.data(), frame.size(), frame_shape.data(), 2),
      Ort::Value::CreateTensor<float>(memory, state.data(), state.size(), state_shape.data(), 3),
      Ort::Value::CreateTensor<int64_t>(memory, rate.data(), 1, nullptr, 0)};
  const char* input_names[] = {"input", "state", "sr"};
  const char* output_names[] = {"output", "stateN"};
  auto outputs = session.Run(Ort::RunOptions{nullptr}, input_names, inputs.data(), 3, output_names, 2);
  ASSERT_EQ(outputs.size(), 2u);
  const float probability = outputs[0].GetTensorData<float>()[0];
  EXPECT_GE(probability, 0.0f);
  EXPECT_LT(probability, 0.05f);
}

TEST(Engines, LlamaTokenizesWithAVocabularyOnlyModel) {
  const char* vocab_path = KAVEL_LLAMA_VOCAB;
  llama_backend_init();
  auto params = llama_model_default_params();
  params.vocab_only = true;
  llama_model* model = llama_model_load_from_file(vocab_path, params);
  ASSERT_NE(model, nullptr);
  const llama_vocab* vocab = llama_model_get_vocab(model);

  const std::string text = "Hello world";
  std::vector<llama_token> tokens(16);
  const int count = llama_tokenize(vocab, text.data(), static_cast<int32_t>(text.size()), tokens.data(),
                                   static_cast<int32_t>(tokens.size()), false, false);
  ASSERT_GT(count, 0);
  tokens.resize(count);
  std::string round_trip;
  for (llama_token token : tokens) {
    char piece[64];
    const int n = llama_token_to_piece(vocab, token, piece, sizeof piece, 0, false);
    ASSERT_GT(n, 0);
    round_trip.append(piece, n);
  }
  EXPECT_EQ(round_trip, text);
  llama_model_free(model);
}

TEST(Engines, WhisperRefusesMissingAndCorruptModelFiles) {
  auto params = whisper_context_default_params();
  params.use_gpu = false;
  EXPECT_EQ(whisper_init_from_file_with_params("/nonexistent/ggml-base.en-q5_1.bin", params), nullptr);

  const auto garbage = temp_file("kavel-corrupt-model.bin", std::string(4096, '\x5a'));
  EXPECT_EQ(whisper_init_from_file_with_params(garbage.c_str(), params), nullptr);
  const auto truncated = temp_file("kavel-truncated-model.bin", std::string("lmgg", 4) + std::string(100, '\0'));
  EXPECT_EQ(whisper_init_from_file_with_params(truncated.c_str(), params), nullptr);
  std::filesystem::remove(garbage);
  std::filesystem::remove(truncated);
}
