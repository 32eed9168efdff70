// The whole road of a dictation on the real layer, driven in this program: the user's keys
// (pressed through "Xvfb keyboard") start and end a session, the desktop session's pipe source
// is the microphone, the transcription worker recognises, and the result lands in
// kavel-test-client: the dictated text, or the selection rewritten by a spoken instruction with
// the clipboard given back afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "cloud_transcribe/cloud_transcribe.h"
#include "desktop/test_client_driver.h"
#include "dictation_road.h"
#include "history/history.h"
#include "model_paths/model_paths.h"
#include "settings/settings.h"
#include "support/fake_transcription_server.h"
#include "support/pipe_microphone.h"
#include "support/speech.h"
#include "testmodels/whisper_model.h"

#include "hotkey/x_keyboard.h"  // last: Xlib's macros

namespace kavel::test {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test_support::eventually;

const std::string kCloudModel = "cloud:groq:whisper-large-v3-turbo";
const std::string& kPng = kPngBytes;

class DesktopDictationRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") == nullptr || !PipeMicrophone::available()) return;
    appdata_ = new std::filesystem::path(use_private_appdata("kavel-dictation-road-" + std::to_string(::getpid())));
  }
  static void TearDownTestSuite() {
    if (appdata_ != nullptr) std::filesystem::remove_all(*appdata_);
  }

  void SetUp() override {
    if (appdata_ == nullptr) GTEST_SKIP() << "no desktop session";
    ASSERT_TRUE(keys_.ready()) << "no \"Xvfb keyboard\" device";
    // Another desktop test may have moved the default source; the session's microphone is this one.
    ASSERT_EQ(run_command({"/usr/bin/pactl", "set-default-source", "kavel_mic"}).status, 0);
    ASSERT_TRUE(store_cloud_api_key("groq", "gsk-test"));
    client_ = std::make_unique<TestClient>();
    ASSERT_TRUE(client_->started());
  }

  void TearDown() override {
    // The session this test started is over before the next test starts one.
    EXPECT_TRUE(eventually([] { return !DICTATION_ACTIVE.load(); }, 60s));
  }

  static AppSettings settings(DictationMode mode, std::string model_name) {
    AppSettings s = default_settings();
    s.mode = mode;
    s.model_name = std::move(model_name);
    s.smart_continuation_casing = false;
    s.sound_cues = false;
    return s;
  }

  // Speech of `text` with a little silence around it, as the microphone hears it.
  static std::vector<float> speech(const std::string& text) {
    auto samples = synthesize_speech(text, 0.2, 0.3);
    EXPECT_FALSE(samples.empty()) << "espeak-ng or sox failed";
    return samples;
  }

  // A toggle session: one press starts it, `words` are spoken, the next press ends it.
  void dictate_with_toggle(std::initializer_list<KeySym> shortcut, const std::string& words) {
    const auto said = speech(words);
    keys_.chord(shortcut);
    ASSERT_TRUE(eventually([] { return recording(); })) << "no recording started";
    ASSERT_TRUE(microphone_.speak(said));
    keys_.chord(shortcut);
  }

  static inline std::filesystem::path* appdata_ = nullptr;
  Keyboard keys_;
  PipeMicrophone microphone_;
  FakeTranscriptionServer server_;
  std::unique_ptr<TestClient> client_;
};

TEST_F(DesktopDictationRoad, ASpokenInstructionRewritesTheSelectionAndTheClipboardComesBack) {
  start_dictation_road(settings(DictationMode::Toggle, kCloudModel));
  server_.answer(200, "Make it all caps.");
  const ClipboardOffer earlier{{"image/png", kPng}, {"text/plain;charset=utf-8", "copied earlier \xE2\x9C\x93"}};
  ASSERT_TRUE(client_->own_clipboard(earlier));
  ASSERT_TRUE(client_->set_text("first line\nselect me"));
  keys_.xtest(XK_Shift_L, true);  // selects the second line: the cursor is at its end
  keys_.xtest(XK_Home, true);
  keys_.xtest(XK_Home, false);
  keys_.xtest(XK_Shift_L, false);

  LogCapture logs;
  dictate_with_toggle({XK_Control_L, XK_Alt_L, XK_t}, "make it all caps");
  EXPECT_EQ(client_->wait_text("first line\nSELECT ME", 60s).text, "first line\nSELECT ME");
  EXPECT_TRUE(eventually([&] { return client_->clipboard().items == earlier; }))
      << "the clipboard holds what was copied before the shortcut";
  EXPECT_TRUE(logs.contains_text("Starting Voice Selection Transform session"));
  EXPECT_EQ(server_.uploads().size(), 1u);
}

// An instruction that no built-in rule answers, and no language model: the document keeps the
// selection exactly as it was (no note is pasted into it) and the clipboard comes back.
TEST_F(DesktopDictationRoad, AnInstructionNothingCanDoLeavesTheDocumentAsItWas) {
  start_dictation_road(settings(DictationMode::Toggle, kCloudModel));
  server_.answer(200, "Translate it to French.");
  const ClipboardOffer earlier{{"text/plain;charset=utf-8", "copied earlier"}};
  ASSERT_TRUE(client_->own_clipboard(earlier));
  ASSERT_TRUE(client_->set_text("first line\nselect me"));
  keys_.xtest(XK_Shift_L, true);
  keys_.xtest(XK_Home, true);
  keys_.xtest(XK_Home, false);
  keys_.xtest(XK_Shift_L, false);

  LogCapture logs;
  dictate_with_toggle({XK_Control_L, XK_Alt_L, XK_t}, "translate it to french");
  ASSERT_TRUE(eventually([&] { return logs.contains_text("leaving the selection unchanged"); }, 60s));
  EXPECT_TRUE(eventually([&] { return client_->clipboard().items == earlier; }))
      << "the clipboard holds what was copied before the shortcut";
  EXPECT_EQ(client_->text(), "first line\nselect me");
}

// The shortcut is held well past the keyboard's auto-repeat delay (660 ms): its repeats must not
// read as a release.
TEST_F(DesktopDictationRoad, AHeldShortcutsCloudTranscriptArrivesExactly) {
  start_dictation_road(settings(DictationMode::HoldToTalk, kCloudModel));
  server_.answer(200, "ship it on friday");
  const auto said = speech("ship it on friday");
  keys_.user(XK_Control_L, true);
  keys_.user(XK_Alt_L, true);
  keys_.user(XK_space, true);
  ASSERT_TRUE(eventually([] { return recording(); })) << "no recording started";
  ASSERT_TRUE(microphone_.speak(said));
  keys_.user(XK_space, false);
  keys_.user(XK_Alt_L, false);
  keys_.user(XK_Control_L, false);
  EXPECT_EQ(client_->wait_text("Ship it on Friday ", 60s).text, "Ship it on Friday ");
  EXPECT_EQ(server_.uploads().size(), 1u);
}

// The app profile was written for Windows ("kavel-test-client.exe", as the presets are), yet it
// applies to the program that has the focus here, whose name has no extension: no trailing space.
TEST_F(DesktopDictationRoad, AnAppProfileWrittenWithExeAppliesToTheProgramWithoutIt) {
  AppSettings s = settings(DictationMode::Toggle, kCloudModel);
  s.per_app_profiles_enabled = true;
  AppProfile client;
  client.id = "client";
  client.name = "Test client";
  client.exe_pattern = "Kavel-Test-Client.EXE";
  client.add_trailing_space = false;
  s.app_profiles = {client};
  start_dictation_road(s);
  server_.answer(200, "no space after this");
  LogCapture logs;
  dictate_with_toggle({XK_Control_L, XK_Alt_L, XK_space}, "no space after this");
  EXPECT_EQ(client_->wait_text("No space after this", 60s).text, "No space after this");
  std::optional<std::string> exe;
  for (const auto& record : logs.records()) {
    if (record.message == "Applied per-app profile overrides") exe = record.field("exe");
  }
  EXPECT_EQ(exe, "kavel-test-client");
}

#ifdef KAVEL_TEST_WHISPER
// A random-weight model writes arbitrary text that follows every sample, so what counts is that
// the client receives exactly what the job reported. The job's "transcription-done" event goes to
// the application's windows, which this program has none of; the job records the same text in
// the history, which is read here.
TEST_F(DesktopDictationRoad, AGeneratedModelsTranscriptArrivesAsTheJobReportedIt) {
  const std::string model = "ggml-generated-micro.bin";
  std::filesystem::create_directories(models_dir());
  ASSERT_TRUE(testmodels::write_random_whisper_model(models_dir() / model, testmodels::micro_whisper_shape()));
  start_dictation_road(settings(DictationMode::Toggle, model));
  const std::size_t entries_before = load_history().size();

  dictate_with_toggle({XK_Control_L, XK_Alt_L, XK_space}, "seven silver swans swam past the harbour");
  ASSERT_TRUE(eventually([&] { return load_history().size() > entries_before; }, 120s))
      << "the job recorded no text";
  const std::string reported = load_history().front().text;
  EXPECT_EQ(client_->wait_text(reported + " ", 60s).text, reported + " ");
  EXPECT_TRUE(server_.uploads().empty());
}
#endif

}  // namespace
}  // namespace kavel::test
