#include "app/internal/setup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cleanup/cleanup.h"
#include "core/log.h"
#include "hotkey/hotkey.h"
#include "inject/inject.h"
#include "app/internal/commands.h"
#include "app/internal/slots.h"
#include "mcp/mcp.h"
#include "platform/fake/control.h"
#include "settings/settings.h"
#include "support/files.h"
#include "dictation/internal/job.h"

namespace {

namespace fake = kavel::platform::fake;
using Args = std::vector<std::string>;

struct LaunchCase {
  Args args;
  bool onboarding_completed;
  bool show_settings;
};

class SettingsWindowAtStart : public testing::TestWithParam<LaunchCase> {};

TEST_P(SettingsWindowAtStart, StaysHiddenOnlyForALaunchAtLoginAfterOnboarding) {
  EXPECT_EQ(kavel::show_settings_at_start(GetParam().args, GetParam().onboarding_completed), GetParam().show_settings);
}

INSTANTIATE_TEST_SUITE_P(Arguments, SettingsWindowAtStart,
                         testing::Values(LaunchCase{{"kavel", "--autostart"}, true, false},
                                         LaunchCase{{"kavel", "--autostart"}, false, true},
                                         LaunchCase{{"kavel"}, true, true},
                                         LaunchCase{{"kavel", "--AUTOSTART"}, true, true},
                                         LaunchCase{{"kavel", "--autostart=1"}, true, true},
                                         LaunchCase{{"kavel", "kavel://auth", "--autostart"}, true, false},
                                         // the program path counts as an argument too
                                         LaunchCase{{"--autostart"}, true, false}));

TEST(DeepLinkArguments, AreTheArgumentsBeginningWithTheSchemeInOrder) {
  const Args args{"kavel://prog", "kavel://auth?code=a&state=b", "kavel:/x", "KAVEL://x", "kavel:/",
                  "--autostart",  "kavel://auth?code=c&state=d", "kavel://"};
  EXPECT_EQ(kavel::deep_link_arguments(args),
            (Args{"kavel://prog", "kavel://auth?code=a&state=b", "kavel://auth?code=c&state=d", "kavel://"}));
}

// The records logged by the target that begin with `prefix`, once `count` of them are there.
std::vector<std::string> wait_for_messages(const kavel::LogCapture& logs, std::string_view prefix, std::size_t count) {
  std::vector<std::string> found;
  for (int attempt = 0; attempt < 500; ++attempt) {
    found.clear();
    for (const auto& r : logs.records()) {
      if (r.message.starts_with(prefix)) found.push_back(r.message);
    }
    if (found.size() >= count) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return found;
}

class SetupHook : public testing::Test {
 protected:
  SetupHook() {
    fake::reset_all();
    fake::set_app_config_dir(dir_ / "com.kavel.app");
    fake::add_window("settings");
    fake::add_window("overlay");
    // A server already registered (on a port the system picks) keeps the hook off the default port.
    (void)kavel::start_mcp_server(0);
  }
  ~SetupHook() override {
    kavel::stop_mcp_server();
    fake::reset_all();
  }

  kavel::test::TempDir temp_{"kavel-setup"};
  const std::filesystem::path dir_ = temp_.path();
};

TEST_F(SetupHook, RunsItsStepsInOrderAndLogsWhatDidNotStart) {
  kavel::LogCapture logs;
  const Args args{"kavel", "kavel://auth?code=a&state=b", "kavel://auth?code=c&state=d", "kavel:/x"};
  ASSERT_TRUE(kavel::setup_app(args));

  EXPECT_NE(kavel::transcription_job_sender(), nullptr);
  EXPECT_TRUE(kavel::hook_app_handle_ready());
  EXPECT_TRUE(fake::window_state("settings")->visible);
  EXPECT_TRUE(fake::window_state("settings")->focused);
  EXPECT_FALSE(fake::window_state("overlay")->visible);

  std::vector<std::string> main_thread_lines;
  for (const auto& r : logs.records()) {
    if (r.target.starts_with("kavel_lib") && r.target != "kavel_lib::transcribe")
      main_thread_lines.push_back(r.message);
  }
  EXPECT_THAT(main_thread_lines, testing::IsSupersetOf({"Configuring application windows, preferences, and hotkeys",
                                                        "Manual launch or first run; displaying settings window",
                                                        "Initial hotkey configured successfully"}));
  EXPECT_EQ(main_thread_lines.front(), "Configuring application windows, preferences, and hotkeys");
  EXPECT_EQ(wait_for_messages(logs, "Failed to handle cold-start deep link: ", 2).size(), 2u);
  EXPECT_EQ(wait_for_messages(logs, "Transcription worker thread ready", 1).size(), 1u);
}

// Set-up fills the lower modules' handles up: snippets read the clipboard, and the tray's pause
// item follows the pause however it was switched. Each is filled once, and set-up's is the one.
TEST_F(SetupHook, HandsSnippetsTheClipboardAndThePauseItemTheSettingsChanges) {
  ASSERT_TRUE(kavel::setup_app(Args{"kavel"}));
  EXPECT_FALSE(kavel::init_cleanup_app_handle({}));
  EXPECT_FALSE(kavel::init_settings_app_handle({}));

  ASSERT_TRUE(kavel::set_clipboard_text("Copied 7"));
  kavel::AppSettings settings = kavel::default_settings();
  settings.snippets = {{"s1", "paste clip", "[{clipboard}]"}};
  EXPECT_THAT(kavel::cleanup_transcript("paste clip", settings, false).text, testing::HasSubstr("Copied 7"));

  kavel::SettingsState* state = kavel::find_settings_state();
  ASSERT_NE(state, nullptr);
  const bool paused = kavel::settings_snapshot_or_none(state)->is_paused;
  const kavel::IpcPayload no_arguments = nlohmann::json::object();
  ASSERT_TRUE(kavel::cmd_toggle_pause(*state, kavel::IpcArgs{"toggle_pause", no_arguments}));
  EXPECT_EQ(fake::created_tray()->menu[1].text, paused ? "Pause Dictation" : "Resume Dictation");
}

TEST_F(SetupHook, WhenIdleTheSettingsWindowIsShownFirstAndTheRestFollowsFromTheMainThread) {
  kavel::LogCapture logs;
  ASSERT_TRUE(kavel::setup_app(Args{"kavel"}, kavel::RestOfSetup::WhenIdle));
  EXPECT_TRUE(fake::window_state("settings")->visible);
  EXPECT_FALSE(fake::window_state("overlay")->position.has_value());
  EXPECT_TRUE(wait_for_messages(logs, "Initial hotkey configured", 0).empty());

  EXPECT_GT(fake::drain_main_thread(), 0u);
  EXPECT_TRUE(fake::window_state("overlay")->position.has_value());
  EXPECT_EQ(wait_for_messages(logs, "Initial hotkey configured successfully", 1).size(), 1u);
  EXPECT_TRUE(kavel::hook_app_handle_ready());
}

// A call that comes in while the idle steps still run waits behind the last of them, in order; the
// first view's read-only questions are answered at once.
TEST_F(SetupHook, CallsBeforeTheIdleStepsEndWaitForThemButTheFirstViewsQuestions) {
  ASSERT_TRUE(kavel::setup_app(Args{"kavel"}, kavel::RestOfSetup::WhenIdle));
  std::vector<std::string> replies;
  const auto invoke = [&replies](std::string name, nlohmann::json args) {
    kavel::platform::Invocation call{name, std::move(args), [&replies, name](kavel::platform::IpcReply reply) {
                                       replies.push_back(name + (reply ? "" : ": " + reply.error().dump()));
                                     }};
    EXPECT_TRUE(kavel::dispatch_invoke(call));
  };
  invoke("trigger_transcribe_audio", {{"samples", {0.0}}});
  invoke("cancel_dictation", nlohmann::json::object());
  invoke("get_settings", nlohmann::json::object());
  EXPECT_EQ(replies, std::vector<std::string>{"get_settings"});

  EXPECT_GT(fake::drain_main_thread(), 0u);
  EXPECT_EQ(replies, (std::vector<std::string>{"get_settings", "trigger_transcribe_audio", "cancel_dictation"}));
  invoke("cancel_dictation", nlohmann::json::object());  // set-up done: answered at once
  EXPECT_EQ(replies.size(), 4u);
}

TEST_F(SetupHook, ALaunchAtLoginAfterOnboardingLeavesTheSettingsWindowHiddenAndTheFileInPlace) {
  kavel::AppSettings onboarded = kavel::default_settings();
  onboarded.onboarding_completed = true;
  ASSERT_TRUE(kavel::save_settings(onboarded));

  ASSERT_TRUE(kavel::setup_app(Args{"kavel", "--autostart"}));
  EXPECT_FALSE(fake::window_state("settings")->visible);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "com.kavel.app" / "settings.json"));
}

TEST_F(SetupHook, AFirstStartWritesTheDefaultSettings) {
  ASSERT_TRUE(kavel::setup_app(Args{"kavel", "--autostart"}));
  EXPECT_TRUE(fake::window_state("settings")->visible);  // onboarding not finished yet
  EXPECT_TRUE(std::filesystem::exists(dir_ / "com.kavel.app" / "settings.json"));
}

TEST_F(SetupHook, ALaterRunKeepsTheFirstJobSenderAndJobsReachTheWorker) {
  ASSERT_TRUE(kavel::setup_app(Args{"kavel"}));
  const kavel::TranscriptionJobSender* first = kavel::transcription_job_sender();
  ASSERT_TRUE(kavel::setup_app(Args{"kavel"}));
  EXPECT_EQ(kavel::transcription_job_sender(), first);

  kavel::LogCapture logs;
  ASSERT_TRUE(first->send({std::vector<float>(1600, 0.0f), "/nonexistent/ggml-base.en-q5_1.bin"}));
  // No model file exists here, so the worker reports the job as failed.
  EXPECT_EQ(wait_for_messages(logs, "Transcription worker inference error: ", 1).size(), 1u);
}

}  // namespace
