// Which engine a job goes to, by model name and engine preference.
#include <gtest/gtest.h>

#include "transcribe/transcribe.h"

namespace {

using namespace kavel;

TEST(EngineRoute, ModelNameAndEngineChooseTheRoute) {
  const std::tuple<const char*, const char*, TranscriptionRoute> cases[] = {
      {"cloud:groq:whisper-large-v3-turbo", "whisper_cpp", TranscriptionRoute::Cloud},
      {"ggml-base.en-q5_1.bin", "cloud", TranscriptionRoute::Cloud},
      {"parakeet.onnx", "cloud", TranscriptionRoute::Cloud},
      {"cloud:openai:whisper-1", "onnx", TranscriptionRoute::Cloud},
      {"parakeet.onnx", "whisper_cpp", TranscriptionRoute::Onnx},
      {"ggml-small.bin", "onnx", TranscriptionRoute::Onnx},
      {"ggml-small.bin", "whisper_cpp", TranscriptionRoute::Local},
      {"Cloud:groq", "Cloud", TranscriptionRoute::Local},  // exact, case-sensitive comparisons
      {"model.ONNX", "ONNX", TranscriptionRoute::Local},
      {"", "", TranscriptionRoute::Local},
  };
  for (const auto& [model, engine, route] : cases) {
    EXPECT_EQ(route_transcription_job(model, engine), route) << model << " / " << engine;
  }
}

TEST(EngineRoute, ModelNameIsTheFileNameOfThePath) {
  EXPECT_EQ(job_model_name("/home/u/models/ggml-small.bin"), "ggml-small.bin");
  EXPECT_EQ(job_model_name("cloud:openai:whisper-1"), "cloud:openai:whisper-1");
  EXPECT_EQ(job_model_name(""), "ggml-base.en-q5_1.bin");
  EXPECT_EQ(job_model_name("/models/"), "ggml-base.en-q5_1.bin");
  EXPECT_EQ(job_model_name("/models/bad\xff.bin"), "ggml-base.en-q5_1.bin");
}

}  // namespace
