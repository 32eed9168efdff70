#include "tray/internal/handlers.h"
#include "tray/tray.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "platform/fake/control.h"
#include "platform/shell.h"
#include "settings/settings.h"

namespace kavel {
namespace {

namespace fake = platform::fake;
using platform::TrayIconEvent;
using platform::TrayIconEventKind;
using platform::TrayMouseButton;

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset_all();
    fake::add_window("settings");
  }
  void TearDown() override { fake::reset_all(); }

  std::size_t count(const std::string& message) {
    std::size_t n = 0;
    for (const auto& record : capture_.records()) n += record.message == message;
    return n;
  }

  LogCapture capture_;
};

TEST_F(TrayTest, TheIconCarriesItsIdTooltipAndThreeItemsInOrder) {
  ASSERT_TRUE(create_tray());
  const platform::TrayIconSpec* tray = fake::created_tray();
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->id, "main-tray");
  EXPECT_EQ(tray->tooltip, "Kavel");
  ASSERT_EQ(tray->menu.size(), 3u);
  EXPECT_EQ(tray->menu[0].id, "open_settings");
  EXPECT_EQ(tray->menu[0].text, "Open Kavel");
  EXPECT_EQ(tray->menu[1].id, "pause_resume");
  EXPECT_EQ(tray->menu[1].text, "Pause Dictation");
  EXPECT_EQ(tray->menu[2].id, "quit");
  EXPECT_EQ(tray->menu[2].text, "Quit Kavel");
  EXPECT_EQ(count("System tray initialized successfully"), 1u);
}

TEST_F(TrayTest, FailuresAreReturnedAndNoIconIsMade) {
  fake::set_default_window_icon(false);
  auto no_icon = create_tray();
  ASSERT_FALSE(no_icon);
  EXPECT_EQ(no_icon.error(), "Default window icon not available for tray");

  fake::set_default_window_icon(true);
  fake::fail_tray_creation("no status notifier host");
  auto refused = create_tray();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "no status notifier host");
  EXPECT_EQ(fake::created_tray(), nullptr);
  EXPECT_EQ(count("System tray initialized successfully"), 0u);
}

TEST_F(TrayTest, ALeftClickTogglesTheSettingsWindowAndOtherEventsDoNothing) {
  ASSERT_TRUE(create_tray());
  const TrayIconEvent left_up{TrayIconEventKind::Click, TrayMouseButton::Left, true};
  ASSERT_TRUE(fake::send_tray_icon_event(left_up));
  EXPECT_TRUE(fake::window_state("settings")->visible);
  EXPECT_TRUE(fake::window_state("settings")->focused);
  fake::send_tray_icon_event(left_up);
  EXPECT_FALSE(fake::window_state("settings")->visible);

  const TrayIconEvent ignored[] = {
      {TrayIconEventKind::Click, TrayMouseButton::Left, false},   {TrayIconEventKind::Click, TrayMouseButton::Right, true},
      {TrayIconEventKind::Click, TrayMouseButton::Middle, true},  {TrayIconEventKind::DoubleClick, TrayMouseButton::Left, true},
      {TrayIconEventKind::Enter, TrayMouseButton::Left, true},    {TrayIconEventKind::Move, TrayMouseButton::Left, true},
      {TrayIconEventKind::Leave, TrayMouseButton::Left, true},
  };
  for (const TrayIconEvent& event : ignored) {
    fake::send_tray_icon_event(event);
    EXPECT_FALSE(fake::window_state("settings")->visible);
  }
}

TEST_F(TrayTest, AnUnreadableVisibilityShowsTheWindowAndErrorsAreDropped) {
  ASSERT_TRUE(create_tray());
  fake::set_window_operation_failure("settings", "visible", "cannot tell");
  fake::send_tray_icon_event({TrayIconEventKind::Click, TrayMouseButton::Left, true});
  EXPECT_TRUE(fake::window_state("settings")->visible);

  fake::set_window_failure("settings", "busy");
  fake::send_tray_icon_event({TrayIconEventKind::Click, TrayMouseButton::Left, true});
  fake::choose_tray_menu_item("open_settings");
  for (const auto& record : capture_.records()) {
    EXPECT_TRUE(record.level != LogLevel::Warn && record.level != LogLevel::Error) << record.message;
  }
}

TEST_F(TrayTest, OpenSettingsShowsAndFocusesQuitEndsWithZeroAndOtherIdsDoNothing) {
  ASSERT_TRUE(create_tray());
  fake::choose_tray_menu_item("open_settings");
  EXPECT_EQ(count("Tray menu: 'Open Kavel' clicked"), 1u);
  EXPECT_TRUE(fake::window_state("settings")->visible);
  EXPECT_TRUE(fake::window_state("settings")->focused);

  fake::choose_tray_menu_item("something_else");
  EXPECT_FALSE(fake::exit_code());

  fake::choose_tray_menu_item("quit");
  EXPECT_EQ(count("Tray menu: 'Quit' selected. Terminating application gracefully."), 1u);
  EXPECT_EQ(fake::exit_code(), 0);
}

// The pause item acts on the `is_paused` preference, saves it and tells the front end.
TEST_F(TrayTest, PauseFlipsThePreferenceSavesItAndSendsSettingsUpdated) {
  const auto config = std::filesystem::temp_directory_path() / ("kavel-tray-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(config);
  fake::set_app_config_dir(config);
  SettingsState& state = register_settings_state(default_settings());
  (**state.settings.lock()).is_paused = false;
  ASSERT_TRUE(create_tray());

  for (bool expected : {true, false}) {
    fake::choose_tray_menu_item("pause_resume");
    EXPECT_EQ((**state.settings.lock()).is_paused, expected);
    auto events = fake::emitted_events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "settings-updated");
    EXPECT_EQ(nlohmann::json::parse(events.back().payload_json)["is_paused"], expected);
    std::ifstream saved(config / "settings.json");
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_EQ(nlohmann::json::parse(text.str())["is_paused"], expected);
  }
  std::vector<std::string> logged;
  for (const auto& record : capture_.records()) {
    if (record.message == "Tray menu: 'Pause/Resume' toggled") logged.push_back(*record.field("paused"));
  }
  EXPECT_EQ(logged, (std::vector<std::string>{"true", "false"}));
  std::filesystem::remove_all(config);
}

// The pause item says what it will do, whatever switched the pause: the item itself, the page's
// switch (toggle_pause) or a spoken command.
TEST_F(TrayTest, ThePauseItemTextFollowsThePauseStateFromEverywhere) {
  static const bool followed = init_settings_app_handle({.changed = tray_follow_settings});  // as set-up does
  (void)followed;
  const auto config = std::filesystem::temp_directory_path() / ("kavel-tray-text-" + std::to_string(::getpid()));
  std::filesystem::create_directories(config);
  fake::set_app_config_dir(config);
  SettingsState& state = register_settings_state(default_settings());
  (**state.settings.lock()).is_paused = true;  // as loaded from settings.json
  ASSERT_TRUE(create_tray());
  auto item_text = [] { return fake::created_tray()->menu[1].text; };
  EXPECT_EQ(item_text(), "Resume Dictation");

  fake::choose_tray_menu_item("pause_resume");
  EXPECT_EQ(item_text(), "Pause Dictation");
  const IpcPayload no_arguments = nlohmann::json::object();
  ASSERT_TRUE(cmd_toggle_pause(state, IpcArgs{"toggle_pause", no_arguments}));
  EXPECT_EQ(item_text(), "Resume Dictation");
  change_settings_and_notify(&state, [](AppSettings& s) { s.is_paused = false; });
  EXPECT_EQ(item_text(), "Pause Dictation");
  // Other changes leave it alone.
  change_settings_and_notify(&state, [](AppSettings& s) { s.language = "de"; });
  EXPECT_EQ(item_text(), "Pause Dictation");
  EXPECT_EQ(fake::created_tray()->menu[1].id, "pause_resume");
  std::filesystem::remove_all(config);
}

}  // namespace
}  // namespace kavel
