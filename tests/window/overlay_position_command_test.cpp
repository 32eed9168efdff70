// update_overlay_position: the position is stored, and the overlay moves only once it is saved.
#include <gtest/gtest.h>

#include "platform/fake/control.h"
#include "settings/settings_fixture.h"
#include "window/window.h"

namespace kavel {
namespace {

namespace fake = platform::fake;

class OverlayPositionCommand : public test::SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    fake::add_window("overlay");
    fake::set_primary_monitor(platform::Monitor{1920, 1080, 1.0});
  }
};

TEST_F(OverlayPositionCommand, StoresThePositionThenMovesTheOverlay) {
  LogCapture capture;
  auto reply = call_named(window_commands(), "update_overlay_position", {{"position", "top_right"}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE(reply->is_null());
  EXPECT_EQ(current().overlay_position, "top_right");
  EXPECT_EQ(saved()->overlay_position, "top_right");
  EXPECT_EQ(fake::window_state("overlay")->position, std::pair(1428, 28));
  for (const auto& record : capture.records()) {
    if (record.target == kSettingsLogTarget) {
      EXPECT_EQ(record.message, "Successfully saved settings to disk");
    }
  }
}

TEST_F(OverlayPositionCommand, AFailedSaveKeepsTheChangeInMemoryAndTheOverlayWhereItWas) {
  break_config_dir();
  auto reply = call_named(window_commands(), "update_overlay_position", {{"position", "top_right"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Failed to resolve app config directory: no roaming folder");
  EXPECT_EQ(current().overlay_position, "top_right");
  EXPECT_FALSE(fake::window_state("overlay")->position);
}

TEST_F(OverlayPositionCommand, APoisonedLockChangesNothing) {
  poison_settings_lock();
  auto reply = call_named(window_commands(), "update_overlay_position", {{"position", "top_right"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), kSettingsLockError);
  EXPECT_FALSE(fake::window_state("overlay")->position);
}

}  // namespace
}  // namespace kavel
