// The worker's transform branch: a pending selection transform is taken only by the job of the
// session that captured it; its result is pasted and the displaced clipboard put back; a failed
// job drops it and puts the clipboard back too.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <unistd.h>

#include <filesystem>

#include "cloud_transcribe/cloud.h"
#include "history/history.h"
#include "platform/fake/control.h"
#include "settings/state.h"
#include "support/fake_transcription_server.h"
#include "transcribe/selection_transform.h"
#include "transcribe/worker.h"
#include "transform/transform.h"

namespace {

using namespace kavel;
namespace fs = std::filesystem;
namespace fake = platform::fake;

const platform::ClipboardContents kSaved{{{"text/plain", "earlier text"}, {"image/png", "\x89PNG-bytes"}}};

std::vector<nlohmann::json> events_named(std::string_view name) {
  std::vector<nlohmann::json> payloads;
  for (const auto& event : fake::emitted_events()) {
    if (event.name == name) payloads.push_back(nlohmann::json::parse(event.payload_json));
  }
  return payloads;
}

bool pasted() {
  for (const auto& batch : fake::key_batches()) {
    for (const auto& key : batch) {
      if (key.virtual_key == 'V' && !key.release) return true;
    }
  }
  return false;
}

class SelectionTransform : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset_all();
    if (SettingsState* state = find_settings_state()) **state->settings.lock() = default_settings();
    config_ = fs::temp_directory_path() / fmt::format("kavel-transform-job-test-{}", ::getpid());
    fs::remove_all(config_);
    fs::create_directories(config_);
    fake::set_app_config_dir(config_);
    fake::add_window("overlay");
    fake::set_foreground_window(platform::ForegroundWindow{1, 100});
    ASSERT_TRUE(store_cloud_api_key("groq", "gsk-test"));
    (void)take_pending_selection_transform(7);
  }
  void TearDown() override {
    (void)take_pending_selection_transform(7);
    fs::remove_all(config_);
  }

  // The clipboard as the transform start leaves it: the selection copied over kSaved.
  static void capture(std::string selection, std::uint64_t serial) {
    fake::external_clipboard_write(kSaved);
    fake::external_clipboard_write({{{"text/plain", selection}}});
    ASSERT_TRUE(store_pending_selection_transform({selection, kSaved, platform::clipboard_sequence(), serial}));
  }

  void run_job(std::string transcript, std::uint64_t serial) {
    server_.answer(200, std::move(transcript));
    process_transcription_job({std::vector<float>(32000, 0.1f), "cloud:groq:whisper-large-v3-turbo", serial});
  }

  fs::path config_;
  test::FakeTranscriptionServer server_;
};

TEST_F(SelectionTransform, TheSessionsJobPastesTheResultAndRestoresEveryFormat) {
  capture("teh quick fox", 7);
  run_job("fix the spelling", 7);
  const std::string result = transform_selection("teh quick fox", "fix the spelling");

  EXPECT_TRUE(pasted());
  EXPECT_EQ(fake::fake_clipboard(), kSaved);
  const auto done = events_named("transcription-done");
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done[0]["text"], result);
  const auto states = events_named("dictation-state");
  ASSERT_FALSE(states.empty());
  EXPECT_EQ(states[0]["state"], "done");
  EXPECT_EQ(states[0]["transform_preview"], "Transformed");
  const auto history = load_history();
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(history[0].text, "[Transformed] fix the spelling -> " + result);
  EXPECT_FALSE(take_pending_selection_transform(7));
}

// An ordinary dictation queued before the transform session must not take its selection.
TEST_F(SelectionTransform, AnOlderJobLeavesALaterSessionsTransformAlone) {
  capture("keep me selected", 7);
  run_job("hello there", 6);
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
  run_job("make it louder", 7);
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

}  // namespace
