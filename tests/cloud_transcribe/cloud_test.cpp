// Cloud engines against a fake endpoint on the loopback interface: the multipart request, the
// status texts, key validation, the keys in the credential store, and keys never logged.
#include <gtest/gtest.h>


#include "audio/internal/wav.h"
#include "cloud_transcribe/internal/cloud.h"
#include "core/log.h"
#include "platform/fake/control.h"
#include "support/fake_transcription_server.h"

namespace {

using namespace kavel;

constexpr const char* kGroqPath = "/groq/openai/v1/audio/transcriptions";
constexpr const char* kOpenAiPath = "/openai/v1/audio/transcriptions";

std::vector<std::string> part_names(const test::ReceivedUpload& upload) {
  std::vector<std::string> names;
  for (const auto& part : upload.parts) names.push_back(part.name);
  return names;
}

const httplib::MultipartFormData* part(const test::ReceivedUpload& upload, std::string_view name) {
  for (const auto& p : upload.parts) {
    if (p.name == name) return &p;
  }
  return nullptr;
}

class CloudEngines : public ::testing::Test {
 protected:
  void SetUp() override { platform::fake::reset_all(); }
  test::FakeTranscriptionServer server_;
  const std::vector<float> samples_ = std::vector<float>(1600, 0.25f);
};

TEST_F(CloudEngines, RequestCarriesTheAudioModelAndLanguageInOrder) {
  struct Case {
    const char* provider;
    const char* model;
    std::optional<std::string_view> language;
    const char* path;
    const char* model_sent;
    std::optional<std::string> language_sent;
  };
  const Case cases[] = {
      {"groq", "", "auto", kGroqPath, "whisper-large-v3-turbo", std::nullopt},
      {"GROQ", "", "  AUTO ", kGroqPath, "whisper-large-v3-turbo", std::nullopt},
      {"openai", "gpt-4o-transcribe", " de ", kOpenAiPath, "gpt-4o-transcribe", "de"},
      {"openai", "", "", kOpenAiPath, "whisper-1", std::nullopt},
      {"mistral", "", std::nullopt, kOpenAiPath, "whisper-1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider);
    const auto before = server_.uploads().size();
    EXPECT_EQ(transcribe_with_cloud(c.provider, c.model, "  sk-test-123  ", samples_, c.language), "transcript");
    const auto uploads = server_.uploads();
    ASSERT_EQ(uploads.size(), before + 1);
    const auto& upload = uploads.back();
    EXPECT_EQ(upload.path, c.path);
    const auto auth = upload.headers.find("Authorization");
    ASSERT_NE(auth, upload.headers.end());
    EXPECT_EQ(auth->second, "Bearer sk-test-123");

    std::vector<std::string> expected_names = {"file", "model", "response_format"};
    if (c.language_sent) expected_names.push_back("language");
    EXPECT_EQ(part_names(upload), expected_names);
    EXPECT_EQ(upload.parts[0].filename, "dictation.wav");
    EXPECT_EQ(upload.parts[0].content_type, "audio/wav");
    EXPECT_EQ(upload.parts[0].content, encode_wav_16k_mono(samples_));
    EXPECT_EQ(part(upload, "model")->content, c.model_sent);
    EXPECT_EQ(part(upload, "response_format")->content, "text");
    if (c.language_sent) {
      EXPECT_EQ(part(upload, "language")->content, *c.language_sent);
    }
  }
}

TEST_F(CloudEngines, StatusDecidesBetweenTranscriptAndErrorText) {
  server_.answer(200, "  Hello from the cloud. \n");
  EXPECT_EQ(transcribe_with_cloud("groq", "", "k", samples_, std::nullopt), "Hello from the cloud.");

  LogCapture logs;
  server_.answer(429, "slow down");
  auto result = transcribe_with_cloud("groq", "", "k", samples_, std::nullopt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Cloud API error (429 Too Many Requests): slow down");
  const auto records = logs.records();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().message, "Cloud API error response");
  EXPECT_EQ(records.back().level, LogLevel::Error);
  EXPECT_EQ(records.back().field("status"), "429 Too Many Requests");
  EXPECT_EQ(records.back().field("err"), "slow down");
}

TEST_F(CloudEngines, EmptyRecordingSendsNothing) {
  EXPECT_EQ(transcribe_with_cloud("groq", "", "k", {}, "en"), "");
  EXPECT_TRUE(server_.uploads().empty());
}

TEST(CloudEnginesOffline, UnreachableServiceIsARequestFailure) {
  ::setenv("KAVEL_GROQ_URL", "http://127.0.0.1:9", 1);  // the discard port: nothing listens
  const auto result = transcribe_with_cloud("groq", "", "k", std::vector<float>(16, 0.1f), std::nullopt);
  const auto validation = validate_cloud_api_key("groq", "k");
  ::unsetenv("KAVEL_GROQ_URL");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("Cloud transcription HTTP request failed: ")) << result.error();
  ASSERT_FALSE(validation);
  EXPECT_TRUE(validation.error().starts_with("Network request failed: ")) << validation.error();
}

TEST_F(CloudEngines, ValidationSendsSilenceAndReadsTheStatus) {
  const std::tuple<int, const char*, std::expected<bool, std::string>> cases[] = {
      {200, "", true},
      {400, "audio too short", true},
      {401, "bad key", std::unexpected(std::string("Invalid API key (401 Unauthorized)"))},
      {403, "nope", std::unexpected(std::string("Provider returned 403 Forbidden: nope"))},
      {500, "", std::unexpected(std::string("Provider returned 500 Internal Server Error: "))},
  };
  for (const auto& [status, body, expected] : cases) {
    server_.answer(status, body);
    EXPECT_EQ(validate_cloud_api_key("openai", " sk-valid "), expected) << status;
  }
  const auto upload = server_.uploads().back();
  EXPECT_EQ(upload.path, kOpenAiPath);
  EXPECT_EQ(part_names(upload), (std::vector<std::string>{"file", "model", "response_format"}));
  EXPECT_EQ(upload.parts[0].filename, "test_ping.wav");
  EXPECT_EQ(upload.parts[0].content.size(), 6444u);
  EXPECT_EQ(upload.parts[1].content, "whisper-1");
  EXPECT_EQ(upload.headers.find("Authorization")->second, "Bearer sk-valid");

  const auto before = server_.uploads().size();
  EXPECT_EQ(validate_cloud_api_key("groq", "   "), std::unexpected(std::string("API key cannot be empty")));
  EXPECT_EQ(server_.uploads().size(), before);
}

TEST_F(CloudEngines, KeysLiveInTheCredentialStore) {
  ASSERT_TRUE(store_cloud_api_key("Groq", "  gsk-123  "));
  EXPECT_EQ(platform::fake::stored_credential("Kavel", "kavel_groq_api_key"), "  gsk-123  ");  // stored as typed
  EXPECT_EQ(read_cloud_api_key("groq"), "gsk-123");
  EXPECT_TRUE(has_cloud_api_key("GROQ"));
  EXPECT_FALSE(has_cloud_api_key("openai"));

  ASSERT_TRUE(store_cloud_api_key("openai", "   "));
  EXPECT_FALSE(has_cloud_api_key("openai"));  // blank reads as absent

  const auto engines = list_cloud_engines();
  ASSERT_EQ(engines.size(), 2u);
  nlohmann::ordered_json groq;
  groq["provider"] = "groq";
  groq["model_id"] = "cloud:groq:whisper-large-v3-turbo";
  groq["display_name"] = "Groq Turbo (whisper-large-v3-turbo)";
  groq["has_api_key"] = true;
  groq["endpoint"] = fmt::format("http://127.0.0.1:{}/groq/openai/v1/audio/transcriptions", server_.port());
  EXPECT_EQ(to_json(engines[0]).dump(), groq.dump());
  EXPECT_EQ(engines[1].provider, "openai");
  EXPECT_FALSE(engines[1].has_api_key);

  delete_cloud_api_key("groq");
  EXPECT_FALSE(has_cloud_api_key("groq"));
  delete_cloud_api_key("groq");  // nothing stored: still fine
}

TEST_F(CloudEngines, StoreFailuresAreReportedAndReadFailuresReadAsAbsent) {
  platform::fake::fail_next_credential_operation("store locked");
  EXPECT_EQ(store_cloud_api_key("groq", "k"), std::unexpected(std::string("Failed to store API key: store locked")));

  const auto refused = store_cloud_api_key(std::string(600, 'p'), "k");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Credential manager access failed: ")) << refused.error();

  platform::fake::put_credential("Kavel", "kavel_groq_api_key", "gsk");
  platform::fake::fail_credential_operations("unreachable");
  EXPECT_FALSE(has_cloud_api_key("groq"));
  platform::fake::fail_credential_operations(std::nullopt);
  EXPECT_TRUE(has_cloud_api_key("groq"));
}

TEST_F(CloudEngines, KeysNeverReachTheLogsOrErrorTexts) {
  constexpr const char* kKey = "sk-SECRET-4f9a";
  LogCapture logs;
  ASSERT_TRUE(store_cloud_api_key("openai", kKey));
  server_.answer(500, "upstream failure");
  const auto failed = transcribe_with_cloud("openai", "", kKey, samples_, "en");
  server_.answer(200, "fine");
  ASSERT_TRUE(transcribe_with_cloud("openai", "", kKey, samples_, "en"));
  server_.answer(401, "");
  const auto rejected = validate_cloud_api_key("openai", kKey);
  delete_cloud_api_key("openai");
  EXPECT_FALSE(logs.contains_text(kKey));
  EXPECT_FALSE(logs.contains_text("SECRET"));
  EXPECT_EQ(failed.error().find("SECRET"), std::string::npos);
  EXPECT_EQ(rejected.error().find("SECRET"), std::string::npos);
  EXPECT_TRUE(logs.contains_text("Sending encrypted audio to cloud Whisper endpoint"));
}

TEST(CloudJobTarget, ProviderAndModelFromTheModelName) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"cloud:groq:whisper-large-v3-turbo", "groq", "whisper-large-v3-turbo"},
      {"cloud:openai:whisper-1", "openai", "whisper-1"},
      {"cloud:openai", "openai", ""},
      {"cloud::x", "", "x"},
      {"cloud:groq:a:b", "groq", "a"},
      {"ggml-base.en-q5_1.bin", "groq", ""},
  };
  for (const auto& [name, provider, model] : cases) {
    const auto target = parse_cloud_model_name(name);
    EXPECT_EQ(target.provider, provider) << name;
    EXPECT_EQ(target.model, model) << name;
  }
}

}  // namespace
