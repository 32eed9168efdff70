// One job through the worker with a fake cloud endpoint (so the transcript is known): the raw
// transcript goes through the cleanup engine, the text is recorded and reported; a dictation
// without a model is reported with its cause on the overlay.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "cloud_transcribe/cloud_transcribe.h"
#include "core/log.h"
#include "history/history.h"
#include "platform/fake/control.h"
#include "platform/shell.h"
#include "settings/settings.h"
#include "support/events.h"
#include "support/fake_transcription_server.h"
#include "support/files.h"
#include "dictation/internal/selection_transform.h"
#include "transcribe/internal/whisper_engine.h"
#include "dictation/internal/worker.h"
#include "transform/transform.h"

namespace {

using namespace kavel;
namespace fake = platform::fake;
using test_support::events_named;

class Worker : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset_all();
    if (SettingsState* state = find_settings_state()) **state->settings.lock() = default_settings();
    fake::set_app_config_dir(config_.path());
    fake::add_window("overlay");
    fake::set_foreground_window(platform::ForegroundWindow{1, 100});
    ASSERT_TRUE(store_cloud_api_key("groq", "gsk-test"));
  }

  // A cloud job: the fake endpoint's answer is the transcript.
  void run_cloud_job(std::string transcript, std::size_t samples = 32000, std::uint64_t session_serial = 0) {
    server_.answer(200, std::move(transcript));
    process_transcription_job({std::vector<float>(samples, 0.1f), "cloud:groq:whisper-large-v3-turbo", session_serial});
  }

  test::TempDir config_{"kavel-worker-test"};  // a new folder for each test, removed with it
  test::FakeTranscriptionServer server_;
};

TEST_F(Worker, CleanedTextIsRecordedAndReported) {
  LogCapture logs;
  run_cloud_job("so um we should ship it on friday");
  const std::string cleaned = "So we should ship it on Friday";

  const auto done = events_named("transcription-done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0]["text"], cleaned);
  EXPECT_EQ(done[0]["model_name"], "cloud:groq:whisper-large-v3-turbo");
  EXPECT_DOUBLE_EQ(done[0]["ram_mb"].get<double>(), 123.5);

  const auto states = events_named("dictation-state");
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states[0]["state"], "done");
  EXPECT_EQ(states[0]["word_count"], 7);
  EXPECT_EQ(states[0]["wpm"], 210);  // 7 words in 32000 samples, 2 s

  const auto history = load_history();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].text, cleaned);
  EXPECT_EQ(history[0].model_name, "cloud:groq:whisper-large-v3-turbo");

  const auto records = logs.records();
  const auto find = [&](std::string_view message) -> const LogRecord* {
    for (const auto& r : records) {
      if (r.message == message) return &r;
    }
    return nullptr;
  };
  const LogRecord* finished = find("Transcription finished successfully");
  ASSERT_NE(finished, nullptr);
  EXPECT_EQ(finished->field("text"), "so um we should ship it on friday");
  EXPECT_EQ(finished->field("ram_before_mb"), "123.5");
  EXPECT_TRUE(finished->field("duration_ms")->ends_with(".0"));
  const LogRecord* processed = find("Transcription post-processed");
  ASSERT_NE(processed, nullptr);
  EXPECT_EQ(processed->target, "kavel_lib::cleanup");
  EXPECT_EQ(processed->field("raw_len"), "33");
  EXPECT_EQ(processed->field("cleaned_len"), "30");
  EXPECT_EQ(processed->field("is_dev_mode"), "false");
}

TEST_F(Worker, CodeEditorInTheForegroundSwitchesDeveloperModeOn) {
  fake::set_foreground_process(platform::ForegroundProcess{"C:/Apps/Code.exe", "Code.exe"});
  LogCapture logs;
  run_cloud_job("open paren x close paren");
  bool dev = false;
  for (const auto& r : logs.records()) dev |= r.message == "Transcription post-processed" && r.field("is_dev_mode") == "true";
  EXPECT_TRUE(dev);
}

TEST_F(Worker, SpokenCommandIsIdentifiedAndTheJobStillEndsWithOneReport) {
  LogCapture logs;
  run_cloud_job("Select all.");
  EXPECT_TRUE(logs.contains_text("Spoken voice system command identified"));
  const auto done = events_named("transcription-done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0]["text"], "[Selected All]");
  EXPECT_TRUE(load_history().empty());
}

// No model file at all (neither the chosen one nor the default): the job is reported as failed,
// and the overlay names the cause and stays a few seconds before its closer hides it.
TEST_F(Worker, DictationWithoutAModelNamesTheCauseOnTheOverlay) {
  ASSERT_TRUE(platform::show_window("overlay"));
  LogCapture logs;
  process_transcription_job({std::vector<float>(1600, 0.1f), "/nonexistent/ggml-small.bin"});
  const auto done = events_named("transcription-done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_TRUE(done[0]["text"].get<std::string>().starts_with("[Transcription Error: Whisper model file not found"))
      << done[0]["text"];
  EXPECT_EQ(done[0]["model_name"], "ggml-small.bin");
  const auto states = events_named("dictation-state");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0], nlohmann::json::parse(R"({"state":"error","message":"No speech model: get one on Kavel's Models page"})"));
  EXPECT_TRUE(fake::window_state("overlay")->visible);
  EXPECT_TRUE(logs.contains_text("Transcription worker inference error: "));
  EXPECT_TRUE(load_history().empty());

  // The closer ends it: hidden, then "idle".
  for (int i = 0; i < 200 && fake::window_state("overlay")->visible; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(fake::window_state("overlay")->visible);
}

// Which failures count as "no usable model": the engine's texts for a missing or unloadable file.
TEST(WhisperFailureKind, TellsMissingAndUnloadableModelsFromOtherFailures) {
  const std::pair<std::string_view, WhisperFailure> cases[] = {
      {"Whisper model file not found at: /m/ggml-base.en-q5_1.bin", WhisperFailure::MissingModel},
      {"Failed to initialize whisper.cpp context: Failed to create a new whisper context.", WhisperFailure::UnloadableModel},
      {"Failed to load fallback Whisper model: Failed to create a new whisper context.", WhisperFailure::UnloadableModel},
      {"Invalid UTF-8 model file path", WhisperFailure::UnloadableModel},
      {"Whisper full inference failed: failed to encode", WhisperFailure::Other},
      {"Failed to acquire WhisperContext lock: poisoned", WhisperFailure::Other},
      {"", WhisperFailure::Other},
  };
  for (const auto& [error, kind] : cases) EXPECT_EQ(whisper_failure_kind(error), kind) << error;
}

// ---- the transform branch ----

const platform::ClipboardContents kSaved{{{"text/plain", "earlier text"}, {"image/png", "\x89PNG-bytes"}}};

bool pasted() { return fake::count_key_events('V') > 0; }

// The worker's transform branch: a pending selection transform is taken only by the job of the
// session that captured it; its result is pasted and the displaced clipboard put back; a failed
// job drops it and puts the clipboard back too.
class SelectionTransform : public Worker {
 protected:
  void SetUp() override {
    Worker::SetUp();
    (void)take_pending_selection_transform(7);
  }
  void TearDown() override {
    (void)take_pending_selection_transform(7);
    Worker::TearDown();
  }

  // The clipboard as the transform start leaves it: the selection copied over kSaved.
  static void capture(std::string selection, std::uint64_t serial) {
    fake::external_clipboard_write(kSaved);
    fake::external_clipboard_write({{{"text/plain", selection}}});
    ASSERT_TRUE(store_pending_selection_transform({selection, kSaved, platform::clipboard_sequence(), serial}));
  }
};

TEST_F(SelectionTransform, TheSessionsJobPastesTheResultAndRestoresEveryFormat) {
  capture("teh quick fox", 7);
  run_cloud_job("make it all caps", 32000, 7);

  EXPECT_TRUE(pasted());
  EXPECT_EQ(fake::fake_clipboard(), kSaved);
  const auto done = events_named("transcription-done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0]["text"], "TEH QUICK FOX");
  const auto states = events_named("dictation-state");
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states[0]["state"], "done");
  EXPECT_EQ(states[0]["transform_preview"], "Transformed");
  const auto history = load_history();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].text, "[Transformed] make it all caps -> TEH QUICK FOX");
  EXPECT_FALSE(take_pending_selection_transform(7));
}

// An instruction that no built-in rule answers, without the language model: the document keeps
// the selection as it was (nothing is pasted, no note is added to it), the clipboard gets back
// what it held, nothing is written to the history (an entry would read as a transform done), and
// the overlay says why and where to get the model.
TEST_F(SelectionTransform, AnInstructionNothingCanDoLeavesTheSelectionAndSaysWhyOnTheOverlay) {
  ASSERT_TRUE(platform::show_window("overlay"));
  capture("Bonjour tout le monde", 7);
  run_cloud_job("translate it to English", 32000, 7);

  EXPECT_FALSE(pasted());
  EXPECT_EQ(fake::fake_clipboard(), kSaved);
  EXPECT_TRUE(load_history().empty());
  const auto done = events_named("transcription-done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0]["text"], "Bonjour tout le monde");
  const auto states = events_named("dictation-state");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0], nlohmann::json({{"state", "error"}, {"message", "Needs the language model (Models page)"}}));
  EXPECT_TRUE(fake::window_state("overlay")->visible);
  EXPECT_FALSE(take_pending_selection_transform(7));
}

// A transform whose result is the selection itself changed nothing: no history entry either.
TEST_F(SelectionTransform, AResultEqualToTheSelectionIsNotHistory) {
  capture("ALREADY LOUD", 7);
  run_cloud_job("make it all caps", 32000, 7);
  ASSERT_EQ(events_named("transcription-done").size(), 1u);
  EXPECT_TRUE(load_history().empty());
}

// An ordinary dictation queued before the transform session must not take its selection.
TEST_F(SelectionTransform, AnOlderJobLeavesALaterSessionsTransformAlone) {
  capture("keep me selected", 7);
  run_cloud_job("hello there", 32000, 6);
  ASSERT_EQ(events_named("transcription-done").size(), 1u);
  EXPECT_EQ(events_named("transcription-done")[0]["text"], "Hello there");
  EXPECT_TRUE(take_pending_selection_transform(7));
}

TEST_F(SelectionTransform, AFailedJobDropsItsTransformAndPutsTheClipboardBack) {
  capture("selected", 7);
  process_transcription_job({std::vector<float>(1600, 0.1f), "/nonexistent/ggml-small.bin", 7});
  EXPECT_FALSE(take_pending_selection_transform(7));
  EXPECT_EQ(fake::fake_clipboard(), kSaved);
}

TEST_F(SelectionTransform, APasteThatCannotBeMadeIsReportedAndLeavesTheClipboard) {
  capture("selected", 7);
  fake::set_foreground_window(std::nullopt);
  run_cloud_job("all caps", 32000, 7);
  const auto states = events_named("dictation-state");
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states[0], nlohmann::json({{"state", "cant_type"}}));
  EXPECT_EQ(fake::fake_clipboard(), (platform::ClipboardContents{{{"text/plain", "selected"}}}));
  EXPECT_EQ(events_named("transcription-done").size(), 1u);
  EXPECT_EQ(load_history().size(), 1u);
}

TEST_F(SelectionTransform, DroppingRestoresOnlyWhenNothingWasCopiedSince) {
  capture("selected", 7);
  fake::external_clipboard_write({{{"text/plain", "the user copied this"}}});
  drop_pending_selection_transform(7);
  EXPECT_EQ(fake::fake_clipboard(), (platform::ClipboardContents{{{"text/plain", "the user copied this"}}}));
  EXPECT_FALSE(take_pending_selection_transform(7));
}


TEST(TranscriptionDone, PayloadKeysInOrder) {
  EXPECT_EQ(transcription_done_json({"Hi.", 1234, 87.5, "ggml-base.en-q5_1.bin"}),
            R"({"text":"Hi.","duration_ms":1234,"ram_mb":87.5,"model_name":"ggml-base.en-q5_1.bin"})");
}

TEST(DeliveryFigures, WordsAndWordsPerMinute) {
  EXPECT_EQ(count_words(""), 0u);
  EXPECT_EQ(count_words("  one\ttwo\u00a0three \u3000four  "), 4u);
  EXPECT_EQ(words_per_minute(15, 48000), 300u);
  EXPECT_EQ(words_per_minute(2, 12800), 150u);
  EXPECT_EQ(words_per_minute(1, 160000), 10u);  // 6, clamped up
  EXPECT_EQ(words_per_minute(10, 11200), std::nullopt);  // under 0.8 s
  EXPECT_EQ(words_per_minute(0, 48000), std::nullopt);
  EXPECT_EQ(words_per_minute(1000, 16000), 450u);
}

}  // namespace
