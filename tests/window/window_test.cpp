#include "window/window.h"

#include <gtest/gtest.h>

#include "platform/fake/control.h"
#include "platform/shell.h"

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

}  // namespace
