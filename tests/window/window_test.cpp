#include "window/window.h"

#include <gtest/gtest.h>

#include "core/log.h"
#include "platform/fake/control.h"
#include "platform/shell.h"
#include "window/internal/overlay.h"

namespace {

namespace fake = kavel::platform::fake;

class WindowCommands : public testing::Test {
 protected:
  WindowCommands() { fake::reset_all(); }
  ~WindowCommands() override { fake::reset_all(); }
};

using Command = std::expected<void, std::string> (*)();

TEST_F(WindowCommands, SucceedWhenTheirWindowDoesNotExist) {
  for (Command command : {kavel::show_settings, kavel::hide_settings, kavel::show_overlay, kavel::hide_overlay}) {
    EXPECT_TRUE(command());
  }
}

TEST_F(WindowCommands, ShowSettingsShowsAndFocusesAndHideHides) {
  fake::add_window("settings");
  ASSERT_TRUE(kavel::show_settings());
  EXPECT_TRUE(fake::window_state("settings")->visible);
  EXPECT_TRUE(fake::window_state("settings")->focused);
  ASSERT_TRUE(kavel::hide_settings());
  EXPECT_FALSE(fake::window_state("settings")->visible);
}

TEST_F(WindowCommands, OverlayShowsWithoutFocusAndHidingTwiceIsFine) {
  fake::add_window("overlay");
  ASSERT_TRUE(kavel::show_overlay());
  EXPECT_TRUE(fake::window_state("overlay")->visible);
  EXPECT_FALSE(fake::window_state("overlay")->focused);
  EXPECT_EQ(fake::window_state("overlay")->inactive_shows, 1);
  EXPECT_TRUE(kavel::hide_overlay());
  EXPECT_TRUE(kavel::hide_overlay());
  EXPECT_FALSE(fake::window_state("overlay")->visible);
}

TEST_F(WindowCommands, ShellFailuresBecomeTheErrorReply) {
  fake::add_window("settings");
  fake::add_window("overlay");
  fake::set_window_failure("settings", "settings window is busy");
  fake::set_window_failure("overlay", "overlay window is busy");
  for (Command command : {kavel::show_settings, kavel::hide_settings})
    EXPECT_EQ(command().error(), "settings window is busy");
  for (Command command : {kavel::show_overlay, kavel::hide_overlay})
    EXPECT_EQ(command().error(), "overlay window is busy");
}

TEST_F(WindowCommands, SettingsWindowAtStartUpIsShownOnlyWhenAsked) {
  fake::add_window("settings");
  kavel::configure_settings_window(false);
  EXPECT_FALSE(fake::window_state("settings")->visible);
  kavel::configure_settings_window(true);
  EXPECT_TRUE(fake::window_state("settings")->visible);
  EXPECT_TRUE(fake::window_state("settings")->focused);
}

// ---- start-up set-up, close to tray, overlay placement ----------------------------------------

class WindowSetUp : public WindowCommands {
 protected:
  std::size_t count(const std::string& message) {
    std::size_t n = 0;
    for (const auto& record : capture_.records()) n += record.message == message;
    return n;
  }
  std::vector<kavel::LogRecord> lines(const std::string& message) {
    std::vector<kavel::LogRecord> found;
    for (const auto& record : capture_.records()) {
      if (record.message == message) found.push_back(record);
    }
    return found;
  }
  kavel::LogCapture capture_;
};

TEST_F(WindowSetUp, SettingsWindowGetsTheIconAndClosingOnlyHidesIt) {
  fake::add_window("settings");
  kavel::configure_settings_window(true);
  EXPECT_TRUE(fake::window_state("settings")->default_icon);
  EXPECT_EQ(count("Manual launch or first run; displaying settings window"), 1u);

  EXPECT_TRUE(fake::request_window_close("settings"));
  ASSERT_TRUE(fake::window_state("settings"));  // kept, not destroyed
  EXPECT_FALSE(fake::window_state("settings")->visible);
  EXPECT_EQ(count("Settings window close requested: hid window to system tray"), 1u);
  EXPECT_EQ(fake::empty_working_set_count(), 1u);
  ASSERT_TRUE(kavel::show_settings());
  EXPECT_TRUE(fake::window_state("settings")->visible);
  EXPECT_TRUE(fake::window_state("settings")->focused);
}

TEST_F(WindowSetUp, AFailedHideKeepsTheSettingsWindowOpen) {
  fake::add_window("settings");
  kavel::configure_settings_window(true);
  fake::set_window_failure("settings", "window is busy");
  EXPECT_TRUE(fake::request_window_close("settings"));
  EXPECT_TRUE(fake::window_state("settings")->visible);
  EXPECT_EQ(count("Failed to hide settings window: window is busy"), 1u);
  EXPECT_EQ(count("Settings window close requested: hid window to system tray"), 0u);
  EXPECT_EQ(fake::empty_working_set_count(), 0u);
}

TEST_F(WindowSetUp, IconProblemsAreLoggedOrPassedOver) {
  fake::add_window("settings");
  fake::set_window_operation_failure("settings", "icon", "bad icon");
  kavel::configure_settings_window(false);
  EXPECT_EQ(count("Failed to set settings window icon: bad icon"), 1u);
  EXPECT_TRUE(fake::window_state("settings")->close_handler);
  EXPECT_FALSE(fake::window_state("settings")->visible);

  fake::set_window_operation_failure("settings", "icon", std::nullopt);
  fake::set_default_window_icon(false);
  kavel::configure_settings_window(false);
  EXPECT_FALSE(fake::window_state("settings")->default_icon);
  EXPECT_EQ(count("Failed to set settings window icon: bad icon"), 1u);
}

TEST_F(WindowSetUp, OverlayIsFramelessAndPlacedBottomCentreFirst) {
  fake::add_window("overlay");
  kavel::configure_overlay_window("top_right");
  auto overlay = *fake::window_state("overlay");
  EXPECT_FALSE(overlay.decorated);
  EXPECT_FALSE(overlay.shadow);
  EXPECT_FALSE(overlay.visible);
  EXPECT_EQ(overlay.size, std::pair(460, 92));
  EXPECT_EQ(overlay.position, std::pair(1428, 28));
  auto placed = lines("Positioned overlay window");
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].field("position_mode"), "bottom_center");
  EXPECT_EQ(placed[0].field("x"), "730");
  EXPECT_EQ(placed[0].field("y"), "928");
  EXPECT_EQ(placed[1].field("position_mode"), "top_right");
}

TEST_F(WindowSetUp, TheDefaultPositionPlacesTheOverlayOnce) {
  fake::add_window("overlay");
  fake::set_primary_monitor(kavel::platform::Monitor{1920, 1080, 1.5});
  kavel::configure_overlay_window("bottom_center");
  EXPECT_EQ(fake::window_state("overlay")->size, std::pair(690, 138));
  EXPECT_EQ(fake::window_state("overlay")->position, std::pair(615, 852));
  EXPECT_EQ(lines("Positioned overlay window").size(), 1u);
}

TEST_F(WindowSetUp, PlacementFailuresAreLoggedOrPassedOver) {
  fake::add_window("overlay");
  fake::set_primary_monitor(std::nullopt);
  kavel::reposition_overlay_window("top_center");
  EXPECT_FALSE(fake::window_state("overlay")->size);
  EXPECT_TRUE(capture_.records().empty());

  fake::set_primary_monitor(kavel::platform::Monitor{1920, 1080, 1.0});
  fake::set_window_operation_failure("overlay", "size", "cannot resize");
  kavel::reposition_overlay_window("top_center");
  EXPECT_EQ(fake::window_state("overlay")->position, std::pair(730, 28));  // moved all the same

  fake::set_window_operation_failure("overlay", "position", "cannot move");
  kavel::reposition_overlay_window("top_right");
  EXPECT_EQ(count("Failed to set overlay window position: cannot move"), 1u);
  EXPECT_EQ(lines("Positioned overlay window").size(), 1u);
}

TEST_F(WindowSetUp, NothingHappensWithoutTheWindows) {
  kavel::configure_settings_window(true);
  kavel::configure_overlay_window("top_right");
  kavel::reposition_overlay_window("top_right");
  EXPECT_TRUE(capture_.records().empty());
}

}  // namespace
