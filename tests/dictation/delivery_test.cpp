// Delivery of finished text and the execution of spoken commands, on the fake platform: what is
// inserted, recorded and reported, and what the overlay is told.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <thread>

#include "cleanup/internal/voice_commands.h"
#include "core/clock.h"
#include "core/log.h"
#include "history/history.h"
#include "inject/inject.h"
#include "platform/fake/control.h"
#include "platform/shell.h"
#include "profiles/profiles.h"
#include "settings/settings.h"
#include "support/events.h"
#include "support/eventually.h"
#include "support/files.h"
#include "dictation/internal/command_execution.h"
#include "dictation/internal/delivery.h"
#include "window/internal/dictation_state.h"

namespace {

using namespace kavel;
using platform::KeyInput;
namespace fake = platform::fake;
using test_support::events_named;

std::string typed_text() {
  std::string out;
  for (const auto& batch : fake::key_batches()) {
    for (const KeyInput& key : batch) {
      if (key.unicode_unit != 0 && !key.release) out += static_cast<char>(key.unicode_unit);  // ASCII in these tests
    }
  }
  return out;
}

// The non-modifier-release batches, as the virtual keys pressed.
std::vector<std::vector<std::uint16_t>> key_presses() {
  std::vector<std::vector<std::uint16_t>> out;
  for (const auto& batch : fake::key_batches()) {
    if (batch.size() == 11 && batch[0].release) continue;  // the modifier releases
    std::vector<std::uint16_t> presses;
    for (const KeyInput& key : batch) {
      if (!key.release && key.unicode_unit == 0) presses.push_back(key.virtual_key);
    }
    out.push_back(presses);
  }
  return out;
}

const JobFigures kJob{48000, 900, 150.0, "ggml-base.en-q5_1.bin"};

class Delivery : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset_all();
    fake::set_app_config_dir(config_.path());
    fake::add_window("overlay");
    fake::set_foreground_window(platform::ForegroundWindow{1, 100});
    SettingsState& state = register_settings_state(default_settings());
    **state.settings.lock() = default_settings();
    **last_injection_slot().lock() = std::nullopt;
    **last_dictation_slot().lock() = std::nullopt;
    clear_profile_override();
  }

  void with_settings(const std::function<void(AppSettings&)>& change) {
    change(**find_settings_state()->settings.lock());
  }

  test::TempDir config_{"kavel-delivery-test"};  // a new folder for each test, removed with it
};

TEST(DeliveryOptions, ProfileValuesWinThenSettingsThenDefaults) {
  AppSettings settings = default_settings();
  settings.injection_method = InjectionMethod::TypeKeys;
  settings.add_trailing_space = false;
  settings.smart_cleanup_tone = "formal";
  AppProfile profile;
  profile.injection_method = "clipboard";
  profile.smart_cleanup_tone = "casual";

  const DeliveryOptions none = resolve_delivery_options(nullptr, nullptr);
  EXPECT_EQ(std::tie(none.tone, none.method_name, none.add_trailing_space),
            std::make_tuple(std::string("natural"), std::string("clipboard"), true));
  const DeliveryOptions from_settings = resolve_delivery_options(&settings, nullptr);
  EXPECT_EQ(std::tie(from_settings.tone, from_settings.method_name, from_settings.add_trailing_space),
            std::make_tuple(std::string("formal"), std::string("type_keys"), false));
  const DeliveryOptions from_profile = resolve_delivery_options(&settings, &profile);
  EXPECT_EQ(std::tie(from_profile.tone, from_profile.method_name, from_profile.add_trailing_space),
            std::make_tuple(std::string("casual"), std::string("clipboard"), false));
}

TEST_F(Delivery, TextIsRecordedReportedInsertedAndRemembered) {
  deliver_cleaned_text(kJob, "Ship it on Friday.");
  EXPECT_EQ(events_named("transcription-done").at(0)["text"], "Ship it on Friday.");
  EXPECT_EQ(load_history().at(0).text, "Ship it on Friday.");
  EXPECT_EQ(fake::fake_clipboard().items.size(), 0u) << "the paste leaves the empty clipboard empty";
  EXPECT_EQ(key_presses(), (std::vector<std::vector<std::uint16_t>>{{0x11, 'V'}}));
  const auto states = events_named("dictation-state");
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0], nlohmann::json::parse(R"({"state":"done","wpm":80,"word_count":4})"));
  EXPECT_EQ(**last_dictation_slot().lock(), "Ship it on Friday.");
}

TEST_F(Delivery, PerApplicationProfileTypesWithoutTrailingSpace) {
  fake::set_foreground_process(platform::ForegroundProcess{"/usr/bin/Slack.exe", "Slack.exe"});
  with_settings([](AppSettings& s) {
    s.per_app_profiles_enabled = true;
    AppProfile profile;
    profile.name = "Chat";
    profile.exe_pattern = " slack ";
    profile.injection_method = "type_keys";
    profile.add_trailing_space = false;
    s.app_profiles = {profile};
  });
  LogCapture logs;
  deliver_cleaned_text(kJob, "hi");
  EXPECT_EQ(typed_text(), "hi");
  EXPECT_TRUE(logs.contains_text("Applied per-app profile overrides"));
}

TEST_F(Delivery, VerbatimProfileSkipsSmartCleanupAndTheOverrideServesOneDictation) {
  with_settings([](AppSettings& s) {
    s.smart_cleanup_enabled = true;
    s.active_profile_id = std::string(kVerbatimProfileId);
  });
  **profile_override_slot().write() = std::string(kVerbatimProfileId);
  LogCapture logs;
  deliver_cleaned_text(kJob, "text");
  EXPECT_TRUE(logs.contains_text("Verbatim Clean profile active; using verbatim cleaned speech"));
  EXPECT_FALSE(**profile_override_slot().read());
}

TEST_F(Delivery, BlankTextIsReportedButNotInserted) {
  deliver_cleaned_text({11200, 1, 1.0, "m"}, "  ");
  EXPECT_TRUE(fake::key_batches().empty());
  EXPECT_TRUE(load_history().empty());
  EXPECT_EQ(events_named("transcription-done").at(0)["text"], "  ");
  EXPECT_EQ(events_named("dictation-state").at(0), nlohmann::json::parse(R"({"state":"done","word_count":0})"));
  EXPECT_EQ(**last_dictation_slot().lock(), "  ");
}

TEST_F(Delivery, FailedInsertionShowsCantTypeAndKeepsThePreviousDictation) {
  **last_dictation_slot().lock() = "earlier";
  fake::set_process_elevation(platform::Elevation::Elevated);
  LogCapture logs;
  deliver_cleaned_text(kJob, "blocked");
  EXPECT_EQ(events_named("dictation-state").at(0), nlohmann::json::parse(R"({"state":"cant_type"})"));
  EXPECT_EQ(load_history().at(0).text, "blocked");
  EXPECT_EQ(**last_dictation_slot().lock(), "earlier");
  EXPECT_FALSE(**last_injection_slot().lock());
  EXPECT_TRUE(logs.contains_text("ElevatedWindow"));
}

TEST_F(Delivery, PasteLastTypesTheDeliveredTextWithoutItsTrailingSpace) {
  with_settings([](AppSettings& s) { s.injection_method = InjectionMethod::TypeKeys; });
  deliver_cleaned_text(kJob, "first");
  EXPECT_EQ(typed_text(), "first ");
  fake::reset_keyboard();
  execute_voice_command(kJob, *parse_voice_command("paste last"));
  EXPECT_EQ(typed_text(), "first");
}

struct CommandCase {
  const char* spoken;
  const char* label;
  const char* state;
  std::vector<std::vector<std::uint16_t>> presses;
};

TEST_F(Delivery, EachCommandReportsItsLabelAndState) {
  const std::vector<CommandCase> table = {
      {"select all", "Selected All", "selected_all", {{0x11, 'A'}}},
      {"copy that", "Copied", "copied", {{0x11, 'C'}}},
      {"cut that", "Cut", "cut", {{0x11, 'X'}}},
      {"paste", "Pasted", "pasted", {{0x11, 'V'}}},
      {"redo", "Redone", "redone", {{0x11, 'Y'}}},
      {"press enter", "Enter", "enter", {{0x0D}}},
      {"press tab", "Tab", "tab", {{0x09}}},
      {"press escape", "Escape", "escape", {{0x1B}}},
      {"backspace", "Backspace", "backspace", {{0x08}}},
      {"save file", "Saved File", "saved", {{0x11, 'S'}}},
      {"new tab", "New Tab", "new_tab", {{0x11, 'T'}}},
      {"close tab", "Closed Tab", "close_tab", {{0x11, 'W'}}},
      {"delete last word", "Deleted Word", "deleted_word", {{0x11, 0x08}}},
      {"select line", "Selected Line", "selected_line", {{0x24, 0x10, 0x23}}},
      {"end of document", "End of Doc", "doc_end", {{0x11, 0x23}}},
      {"paste last", "No Previous Dictation", "cant_type", {}},
      {"lock screen", "Locked Computer", "locked", {}},
  };
  for (const CommandCase& c : table) {
    SCOPED_TRACE(c.spoken);
    const auto command = parse_voice_command(c.spoken);
    ASSERT_TRUE(command);
    fake::reset_shell();
    fake::reset_keyboard();
    execute_voice_command(kJob, *command);
    EXPECT_EQ(events_named("transcription-done").at(0)["text"], fmt::format("[{}]", c.label));
    EXPECT_EQ(events_named("dictation-state").at(0),
              (nlohmann::json{{"state", c.state}, {"message", c.label}}));
    EXPECT_EQ(key_presses(), c.presses);
  }
  EXPECT_EQ(fake::session_lock_count(), 1u);
}

TEST_F(Delivery, SettingsCommandsSaveAndNotify) {
  execute_voice_command(kJob, *parse_voice_command("switch to spanish"));
  EXPECT_EQ(find_settings_state()->settings.lock().value()->language, "es");
  EXPECT_EQ(events_named("settings-updated").at(0)["language"], "es");
  EXPECT_EQ(events_named("dictation-state").at(0)["message"], "Language: Spanish");
  execute_voice_command(kJob, *parse_voice_command("pause dictation"));
  EXPECT_TRUE(find_settings_state()->settings.lock().value()->is_paused);
}

TEST_F(Delivery, AddressesGoToTheBrowserAndProgramsOnlyFromTheLaunchTable) {
  EXPECT_EQ(web_search_address("cats & dogs"), "https://www.google.com/search?q=cats+%26+dogs");
  EXPECT_EQ(web_search_address("café"), "https://www.google.com/search?q=caf%C3%A9");

  execute_voice_command(kJob, *parse_voice_command("search google for cats & dogs"));
  execute_voice_command(kJob, *parse_voice_command("open https://example.com"));
  EXPECT_EQ(fake::opened_links(), (std::vector<std::string>{"https://www.google.com/search?q=cats+%26+dogs",
                                                            "https://example.com"}));
  execute_voice_command(kJob, *parse_voice_command("open calculator"));
  ASSERT_EQ(fake::started_programs().size(), 1u);
  EXPECT_EQ(fake::started_programs()[0].program, "calc");
  EXPECT_TRUE(fake::started_programs()[0].args.empty());

  fake::reset_shell();
  VoiceCommand forged;
  forged.kind = VoiceCommandKind::LaunchApp;
  forged.name = "Shell";
  forged.target = "sh -c reboot";
  execute_voice_command(kJob, forged);
  EXPECT_EQ(fake::started_programs().size(), 1u);
  EXPECT_EQ(events_named("dictation-state").at(0)["state"], "cant_type");

  const auto labels = [&] {
    std::vector<std::string> out;
    for (const auto& done : events_named("transcription-done")) out.push_back(done["text"]);
    return out;
  };
  fake::reset_shell();
  execute_voice_command(kJob, *parse_voice_command("open https://example.com"));
  EXPECT_EQ(labels(), std::vector<std::string>{"[Opened example.com]"});
}

TEST_F(Delivery, FailedActionsAreReportedAsFailed) {
  struct Case {
    const char* spoken;
    std::function<void()> arrange;
    const char* label;
  };
  const std::vector<Case> table = {
      {"press enter", [] { fake::script_inserted_counts({11, 0}); }, "Enter"},
      {"lock screen", [] { fake::fail_session_lock("no login manager"); }, "Locked Computer"},
      {"open notepad", [] { fake::fail_program_starts("not found"); }, "Launched Notepad"},
      {"open github", [] { fake::fail_open_in_browser("no browser"); }, "Opened github.com"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.spoken);
    fake::reset_all();
    c.arrange();
    LogCapture logs;
    execute_voice_command(kJob, *parse_voice_command(c.spoken));
    EXPECT_EQ(events_named("transcription-done").at(0)["text"], fmt::format("[Command failed: {}]", c.label));
    EXPECT_EQ(events_named("dictation-state").at(0),
              (nlohmann::json{{"state", "cant_type"}, {"message", fmt::format("Command failed: {}", c.label)}}));
    EXPECT_TRUE(logs.contains_text("Voice system command failed"));
  }
}

TEST_F(Delivery, DeleteThatUndoesAndReportsFailure) {
  execute_delete_that(kJob);
  EXPECT_EQ(events_named("transcription-done").at(0)["text"], "[Deleted that]");
  EXPECT_EQ(events_named("dictation-state").at(0), nlohmann::json::parse(R"({"state":"deleted"})"));
  EXPECT_EQ(key_presses(), (std::vector<std::vector<std::uint16_t>>{{0x11, 'Z'}}));

  fake::reset_shell();
  fake::set_foreground_window(std::nullopt);
  execute_delete_that(kJob);
  EXPECT_EQ(events_named("transcription-done").at(0)["text"], "[Command failed: Deleted that]");
  EXPECT_EQ(events_named("dictation-state").at(0),
            nlohmann::json::parse(R"({"state":"cant_type","message":"Command failed: Deleted that"})"));
}

// In virtual time. The command is one that sends no keys: key synthesis sleeps on the calling
// thread, which nothing would wake here.
TEST_F(Delivery, ACloserOutlivedByANewSessionLeavesItsOverlayAlone) {
  VirtualClock clock;
  const auto states = [] {
    std::vector<std::string> out;
    for (const auto& state : events_named("dictation-state")) out.push_back(state["state"]);
    return out;
  };
  ASSERT_TRUE(platform::show_window("overlay"));
  execute_voice_command(kJob, *parse_voice_command("lock screen"));  // starts a 1.2 s closer
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  (void)emit_dictation_state({.state = "listening"});  // the next dictation begins
  clock.advance(kOverlayCloseAfterCommand);             // the closer wakes to a newer session
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // real time to act, were it to close anyway

  execute_voice_command(kJob, *parse_voice_command("lock screen"));
  EXPECT_TRUE(fake::window_state("overlay")->visible);
  // Time runs on until this closer, which nothing outlived, has closed the overlay.
  ASSERT_TRUE(test_support::eventually([&] {
    clock.advance(kOverlayCloseAfterCommand);
    return states().back() == "idle";
  }));
  EXPECT_FALSE(fake::window_state("overlay")->visible);
  EXPECT_EQ(states(), (std::vector<std::string>{"locked", "listening", "locked", "idle"}));
}

}  // namespace
