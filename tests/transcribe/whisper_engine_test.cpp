// Local Whisper with generated random-weight models: lazy loading with its fall-backs, the
// shared model across paths and threads, the decoding states kept with the model, and the
// parameters a run reports.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "core/log.h"
#include "platform/fake/control.h"
#include "support/speech.h"
#include "testmodels/whisper_model.h"
#include "transcribe/transcribe.h"
#include "transcribe/internal/engine_settings.h"
#include "transcribe/internal/idle.h"
#include "transcribe/internal/whisper_engine.h"

namespace {

using namespace kavel;
namespace fs = std::filesystem;

constexpr const char* kNewContextError = "Failed to create a new whisper context.";

std::size_t count_messages(const LogCapture& logs, std::string_view message) {
  std::size_t n = 0;
  for (const auto& r : logs.records()) n += r.message == message;
  return n;
}

class WhisperEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    install_engine_log_routing();
    root_ = new fs::path(fs::temp_directory_path() / fmt::format("kavel-whisper-test-{}", ::getpid()));
    fs::create_directories(*root_);
    model_ = new fs::path(*root_ / "ggml-micro.bin");
    ASSERT_TRUE(testmodels::write_random_whisper_model(*model_, testmodels::micro_whisper_shape()));
    speech_ = new std::vector<float>(test::synthesize_speech("Please send the report by Friday.", 0.3, 0.3));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*root_);
    delete root_;
    delete model_;
    delete speech_;
  }

  void SetUp() override {
    platform::fake::reset_all();
    appdata_ = *root_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    platform::fake::set_appdata_dir(appdata_);
    default_model_ = appdata_ / "Kavel" / "models" / "ggml-base.en-q5_1.bin";
    fs::create_directories(default_model_.parent_path());
    ASSERT_FALSE(speech_->empty());
    // One decoding thread: ggml's threads spin while they wait, and more threads than free cores
    // (two test programs at once on a two-core machine) made each run twenty times slower.
    set_whisper_thread_override(1);
  }
  void TearDown() override {
    WHISPER_CONTEXT.clear_poison();
    unload_whisper_model();
    set_engine_settings_reader({});
    set_whisper_thread_override(std::nullopt);
    MODEL_IDLE_TIMEOUT_SECS = 120;
  }

  static bool loaded() { return **WHISPER_CONTEXT.lock() != nullptr; }
  static WhisperModelHandle loaded_model() { return **WHISPER_CONTEXT.lock(); }
  void install_default_model() { fs::copy_file(*model_, default_model_); }
  fs::path corrupt_file(const std::string& name) {
    const auto path = appdata_ / name;
    std::ofstream(path, std::ios::binary) << std::string(4096, 'z');
    return path;
  }

  static fs::path* root_;
  static fs::path* model_;
  static std::vector<float>* speech_;
  fs::path appdata_;
  fs::path default_model_;
};
fs::path* WhisperEngine::root_ = nullptr;
fs::path* WhisperEngine::model_ = nullptr;
std::vector<float>* WhisperEngine::speech_ = nullptr;

TEST_F(WhisperEngine, EmptyRecordingIsEmptyTextWithoutLoading) {
  EXPECT_EQ(transcribe_with_whisper({}, *model_, "en"), "");
  EXPECT_FALSE(loaded());
}

TEST_F(WhisperEngine, MissingModelWithoutDefaultNamesTheRequestedPath) {
  const auto result = transcribe_with_whisper(*speech_, "/nonexistent/ggml-small.bin", std::nullopt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Whisper model file not found at: /nonexistent/ggml-small.bin");
  EXPECT_FALSE(loaded());
}

TEST_F(WhisperEngine, MissingModelFallsBackToTheDefault) {
  install_default_model();
  LogCapture logs;
  const auto result = transcribe_with_whisper(*speech_, "/nonexistent/ggml-small.bin", std::nullopt);
  ASSERT_TRUE(result) << result.error();
  EXPECT_TRUE(loaded());
  bool warned = false;
  for (const auto& r : logs.records()) {
    if (r.message != "Selected model file not found on disk; smoothly falling back to bundled default model") continue;
    warned = true;
    EXPECT_EQ(r.level, LogLevel::Warn);
    EXPECT_EQ(r.field("requested"), "/nonexistent/ggml-small.bin");
    EXPECT_EQ(r.field("fallback"), default_model_.string());
  }
  EXPECT_TRUE(warned);
}

TEST_F(WhisperEngine, UnreadableModelFallsBackOrFailsWithTheEngineText) {
  install_default_model();
  LogCapture logs;
  EXPECT_TRUE(transcribe_with_whisper(*speech_, corrupt_file("broken.bin"), std::nullopt));
  EXPECT_EQ(count_messages(logs, "Model file failed to load into whisper.cpp; falling back to bundled default"), 1u);
  unload_whisper_model();

  fs::remove(default_model_);
  std::ofstream(default_model_, std::ios::binary) << std::string(4096, 'z');
  auto result = transcribe_with_whisper(*speech_, default_model_, std::nullopt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), fmt::format("Failed to initialize whisper.cpp context: {}", kNewContextError));

  result = transcribe_with_whisper(*speech_, corrupt_file("other.bin"), std::nullopt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), fmt::format("Failed to load fallback Whisper model: {}", kNewContextError));
  EXPECT_FALSE(loaded());
}

TEST_F(WhisperEngine, LoadedModelServesEveryPathUntilUnloaded) {
  LogCapture logs;
  ASSERT_TRUE(transcribe_with_whisper(*speech_, *model_, std::nullopt));
  const auto first_use = **WHISPER_LAST_USED.lock();
  ASSERT_TRUE(first_use.has_value());
  EXPECT_TRUE(transcribe_with_whisper(*speech_, "/nonexistent/other.bin", std::nullopt));
  EXPECT_EQ(count_messages(logs, "Lazy-loading Whisper model into RAM for active transcription"), 1u);
  EXPECT_EQ(count_messages(logs, "Whisper model successfully loaded into memory"), 1u);

  unload_whisper_model();
  EXPECT_FALSE(transcribe_with_whisper(*speech_, "/nonexistent/other.bin", std::nullopt));
}

TEST_F(WhisperEngine, PoisonedModelLockIsAnError) {
  try {
    auto guard = WHISPER_CONTEXT.lock();
    throw std::runtime_error("loader failed");
  } catch (const std::runtime_error&) {
  }
  const auto result = transcribe_with_whisper(*speech_, *model_, std::nullopt);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Failed to acquire WhisperContext lock: poisoned lock: another task failed inside");
}

TEST_F(WhisperEngine, TwoRunsStartedTogetherLoadTheModelOnce) {
  LogCapture logs;
  std::expected<std::string, std::string> a, b;
  std::thread first([&] { a = transcribe_with_whisper(*speech_, *model_, std::nullopt); });
  std::thread second([&] { b = transcribe_with_whisper(*speech_, *model_, std::nullopt); });
  first.join();
  second.join();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(*a, *b);
  EXPECT_EQ(count_messages(logs, "Lazy-loading Whisper model into RAM for active transcription"), 1u);
}

TEST_F(WhisperEngine, DecodingStatesStayWithTheModelAndGoWithIt) {
  struct Case {
    const char* name;
    void (*drop)();
  };
  const Case cases[] = {
      {"unload", [] { unload_whisper_model(); }},
      {"the memory command", [] { (void)unload_model(); }},
      {"the idle watcher", [] {
         MODEL_IDLE_TIMEOUT_SECS = 0;
         model_idle_watcher_tick();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(transcribe_with_whisper(*speech_, *model_, std::nullopt));
    ASSERT_TRUE(transcribe_with_whisper(*speech_, *model_, std::nullopt));
    EXPECT_EQ(whisper_decoding_states_alive(), 1u);  // the second run decoded on the first one's state
    c.drop();
    EXPECT_FALSE(loaded());
    EXPECT_EQ(whisper_decoding_states_alive(), 0u);
  }
}

TEST_F(WhisperEngine, ASwitchedModelBringsItsOwnState) {
  const fs::path other = *root_ / "ggml-micro-other.bin";
  ASSERT_TRUE(testmodels::write_random_whisper_model(other, testmodels::micro_whisper_shape()));
  ASSERT_TRUE(transcribe_with_whisper(*speech_, *model_, std::nullopt));
  unload_whisper_model();  // what a change of the active model does
  LogCapture logs;
  ASSERT_TRUE(transcribe_with_whisper(*speech_, other, std::nullopt));
  std::optional<std::string> loaded_path;
  for (const auto& r : logs.records()) {
    if (r.message == "Whisper model successfully loaded into memory") loaded_path = r.field("path");
  }
  EXPECT_EQ(loaded_path, other.string());
  EXPECT_EQ(whisper_decoding_states_alive(), 1u);
}

TEST_F(WhisperEngine, AStateIsLentToOneRunAtATime) {
  ASSERT_TRUE(transcribe_with_whisper(*speech_, *model_, std::nullopt));
  const auto model = loaded_model();
  whisper_state* kept = nullptr;
  {
    const DecodingState a = borrow_decoding_state(model);
    const DecodingState b = borrow_decoding_state(model);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get());
    kept = a.get();
  }
  EXPECT_EQ(whisper_decoding_states_alive(), 2u);
  const DecodingState again = borrow_decoding_state(model);  // a state given back is lent again
  EXPECT_EQ(again.get(), kept);
  EXPECT_EQ(whisper_decoding_states_alive(), 2u);
}

TEST_F(WhisperEngine, AStateLentDuringAnUnloadGoesWithTheLastReference) {
  ASSERT_TRUE(transcribe_with_whisper(*speech_, *model_, std::nullopt));
  auto model = loaded_model();
  DecodingState lent = borrow_decoding_state(model);
  model.reset();
  unload_whisper_model();
  EXPECT_EQ(whisper_decoding_states_alive(), 1u);  // the run holding it goes on
  lent.reset();
  EXPECT_EQ(whisper_decoding_states_alive(), 0u);
}

TEST_F(WhisperEngine, AKeptStateGivesTheTextOfAFreshOne) {
  // Random weights make every window fail its quality checks, so decoding falls back to
  // sampling: the text depends on the sampler's seed, which a kept state must start afresh.
  const auto other = test::synthesize_speech("Twelve green boxes arrived on Monday.", 0.2, 0.2);
  const auto fresh = transcribe_with_whisper(*speech_, *model_, std::nullopt);
  ASSERT_TRUE(fresh);
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(transcribe_with_whisper(other, *model_, std::nullopt));
  const auto kept = transcribe_with_whisper(*speech_, *model_, std::nullopt);
  ASSERT_TRUE(kept);
  EXPECT_EQ(whisper_decoding_states_alive(), 1u);
  EXPECT_EQ(*kept, *fresh);
}

TEST_F(WhisperEngine, ResultDoesNotDependOnTheThreadCount) {
  set_whisper_thread_override(1);
  const auto one = transcribe_with_whisper(*speech_, *model_, std::nullopt);
  set_whisper_thread_override(4);
  const auto four = transcribe_with_whisper(*speech_, *model_, std::nullopt);
  ASSERT_TRUE(one && four);
  EXPECT_EQ(*one, *four);
}

TEST_F(WhisperEngine, RunReportsItsParametersAndHonoursTheGpuSetting) {
  set_engine_settings_reader([] {
    EngineSettings settings;
    settings.gpu_acceleration = true;
    settings.transcription_quality = "Accurate";
    settings.translation_mode = true;
    return std::optional<EngineSettings>(settings);
  });
  set_whisper_thread_override(std::nullopt);  // the count derived from the processors
  platform::fake::set_processor_counts(8, 16);
  LogCapture logs;
  ASSERT_TRUE(transcribe_with_whisper(*speech_, *model_, "de"));
  EXPECT_EQ(count_messages(logs, "Attempting to load Whisper model with GPU acceleration (Vulkan)..."), 1u);
  EXPECT_EQ(count_messages(logs, "Whisper model initialized with GPU acceleration"), 1u);
  EXPECT_EQ(count_messages(logs, "Translation mode active: translating spoken speech into English"), 1u);
  for (const auto& r : logs.records()) {
    if (r.message != "Executing whisper.cpp inference") continue;
    EXPECT_EQ(r.field("samples"), std::to_string(speech_->size()));
    EXPECT_EQ(r.field("duration_secs"), fmt::format("{:.2f}", speech_->size() / 16000.0f));
    EXPECT_EQ(r.field("n_threads"), "7");
    EXPECT_EQ(r.field("is_english_only"), "false");
    EXPECT_EQ(r.field("quality"), "Accurate");
    EXPECT_EQ(r.field("language"), "de");
  }
}

TEST_F(WhisperEngine, EngineOutputGoesThroughTheLogFacade) {
  LogCapture logs;
  EXPECT_FALSE(create_whisper_context(corrupt_file("bad-magic.bin").string(), false));
  bool routed = false;
  for (const auto& r : logs.records()) {
    routed |= r.target == "kavel_lib::whisper" && r.message.find("bad magic") != std::string::npos;
    EXPECT_EQ(r.message.find('\n'), std::string::npos);
  }
  EXPECT_TRUE(routed);
}

}  // namespace
