// A job's route end to end with a generated model and a fake cloud endpoint: the cloud text, and
// local Whisper whenever the key is missing or the request fails; the ONNX route's model choice.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>

#include "cloud_transcribe/cloud_transcribe.h"
#include "core/log.h"
#include "platform/fake/control.h"
#include "support/fake_transcription_server.h"
#include "testmodels/whisper_model.h"
#include "transcribe/transcribe.h"
#include "transcribe/internal/whisper_engine.h"

namespace {

using namespace kavel;
namespace fs = std::filesystem;

class JobRoute : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    install_engine_log_routing();
    dir_ = new fs::path(fs::temp_directory_path() / fmt::format("kavel-route-test-{}", ::getpid()));
    fs::create_directories(*dir_ / "Kavel" / "models");
    ASSERT_TRUE(testmodels::write_random_whisper_model(*dir_ / "Kavel" / "models" / "ggml-base.en-q5_1.bin",
                                                       testmodels::micro_whisper_shape()));
    fs::copy_file(*dir_ / "Kavel" / "models" / "ggml-base.en-q5_1.bin", *dir_ / "ggml-small.bin");
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
  }
  void SetUp() override {
    platform::fake::reset_all();
    platform::fake::set_appdata_dir(*dir_);
    set_whisper_thread_override(1);  // ggml's waiting threads spin: no more threads than cores
  }
  void TearDown() override {
    unload_whisper_model();
    set_whisper_thread_override(std::nullopt);
  }

  std::expected<std::string, std::string> run(const std::string& model_path, std::string_view engine) {
    return transcribe_job_samples(samples_, model_path, job_model_name(model_path), std::nullopt, engine);
  }

  // Whether local Whisper ran (the model was loaded for the job).
  static bool ran_locally(const LogCapture& logs) { return logs.contains_text("Executing whisper.cpp inference"); }

  static fs::path* dir_;
  test::FakeTranscriptionServer server_;
  const std::vector<float> samples_ = std::vector<float>(16000, 0.05f);
};
fs::path* JobRoute::dir_ = nullptr;

TEST_F(JobRoute, CloudJobWithAKeyUsesTheProvidersText) {
  ASSERT_TRUE(store_cloud_api_key("openai", "sk-1"));
  server_.answer(200, "from the cloud");
  LogCapture logs;
  EXPECT_EQ(run("cloud:openai:whisper-1", "whisper_cpp"), "from the cloud");
  EXPECT_FALSE(ran_locally(logs));
  ASSERT_EQ(server_.uploads().size(), 1u);
  EXPECT_EQ(server_.uploads()[0].path, "/openai/v1/audio/transcriptions");
}

TEST_F(JobRoute, MissingKeyFallsBackToLocalWhisper) {
  LogCapture logs;
  EXPECT_TRUE(run("cloud:groq:whisper-large-v3-turbo", "whisper_cpp"));
  EXPECT_TRUE(server_.uploads().empty());
  EXPECT_TRUE(ran_locally(logs));
  bool warned = false;
  for (const auto& r : logs.records()) {
    if (r.message == "Cloud API key not found in Credential Manager, falling back to local base model") {
      warned = true;
      EXPECT_EQ(r.field("provider"), "groq");
    }
  }
  EXPECT_TRUE(warned);

  ASSERT_TRUE(store_cloud_api_key("groq", "gsk"));
  EXPECT_TRUE(run("cloud::x", "whisper_cpp"));  // empty provider: no key under it
  EXPECT_TRUE(server_.uploads().empty());
}

TEST_F(JobRoute, FailedCloudRequestFallsBackToLocalWhisper) {
  ASSERT_TRUE(store_cloud_api_key("groq", "gsk"));
  server_.answer(500, "overloaded");
  LogCapture logs;
  // The engine preference "cloud" sends a local model name to Groq's default model.
  EXPECT_TRUE(run((*dir_ / "ggml-small.bin").string(), "cloud"));
  ASSERT_EQ(server_.uploads().size(), 1u);
  EXPECT_TRUE(logs.contains_text(
      "Cloud transcription failed (Cloud API error (500 Internal Server Error): overloaded), falling back to local Whisper"));
  EXPECT_TRUE(ran_locally(logs));
}

TEST_F(JobRoute, OnnxRouteRunsWhisperWithTheNamedOrTheBaseModel) {
  LogCapture logs;
  EXPECT_TRUE(run((*dir_ / "ggml-small.bin").string(), "onnx"));
  EXPECT_TRUE(logs.contains_text("Routing transcription job through ONNX speech pipeline"));
  EXPECT_FALSE(logs.contains_text("Streaming ONNX pipeline"));
  unload_whisper_model();

  const auto base = *dir_ / "Kavel" / "models" / "ggml-base.en-q5_1.bin";
  EXPECT_TRUE(run((*dir_ / "parakeet.onnx").string(), "whisper_cpp"));
  EXPECT_TRUE(logs.contains_text(fmt::format("Streaming ONNX pipeline via on-device base model: {}", base.string())));
  bool loaded_base = false;
  for (const auto& r : logs.records()) {
    if (r.message == "Whisper model successfully loaded into memory") loaded_base |= r.field("path") == base.string();
  }
  EXPECT_TRUE(loaded_base);
}

}  // namespace
