// The shortcuts in the real executable inside the desktop session: the user's keys (pressed
// through "Xvfb keyboard") start and end sessions through the service or, when another program
// holds the combination or it has no key besides modifiers, through the keyboard hook. The overlay
// page reports each "dictation-state" on the executable's output (KAVEL_WEBVIEW_CONSOLE).
#include <gtest/gtest.h>

#include <cstdlib>

#include "desktop/app_process.h"

#include "x_keyboard.h"  // last: Xlib's macros

namespace kavel::test {
namespace {

using namespace std::chrono_literals;

class AppShortcuts : public AppProcessTest {
 protected:
  AppShortcuts() : AppProcessTest("kavel-app-shortcuts") {}

  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(keys_.ready());
    AppProcessTest::SetUp();
  }

  void start(const std::string& hotkey, const std::string& mode) {
    write_settings({.hotkey = hotkey, .mode = mode});
    AppProcessTest::start({"--autostart"});
    ASSERT_TRUE(wait_for("Installed low-level keyboard hook"));
    ASSERT_TRUE(wait_for("kavel: get_settings answered"));
    // A state sent before the overlay page listens would go unseen.
    ASSERT_TRUE(wait_for("kavel: overlay listening"));
  }

  Keyboard keys_;
};

TEST_F(AppShortcuts, ToggleSessionsStartAndEndThroughTheService) {
  start("Ctrl+Alt+Space", "toggle");
  ASSERT_TRUE(wait_for("Registered primary shortcut with the global shortcut service"));
  keys_.chord({XK_Control_L, XK_Alt_L, XK_space});
  auto started = wait_for("Toggle: hotkey pressed while idle -> starting dictation");
  ASSERT_TRUE(started);
  ASSERT_TRUE(wait_for("kavel: event dictation-state listening", *started));
  keys_.chord({XK_Control_L, XK_Alt_L, XK_space});
  auto stopped = wait_for("Toggle: hotkey pressed while active -> stopping dictation", *started);
  ASSERT_TRUE(stopped);
  EXPECT_TRUE(wait_for("Ending dictation session", *stopped));
  // What follows depends on what the pipe source recorded: "idle" after a tap, "no_speech", or
  // "transcribing" (the overlay then closes without "idle" when no model is installed).
  EXPECT_TRUE(wait_for("kavel: event dictation-state", *stopped));
}

// xdotool, on-screen keyboards and remote desktop servers press keys through the XTest device.
TEST_F(AppShortcuts, HoldToTalkPressedThroughXTestEndsOnTheRelease) {
  start("Ctrl+Alt+Space", "hold_to_talk");
  ASSERT_TRUE(wait_for("Registered primary shortcut with the global shortcut service"));
  for (int round = 0; round < 2; ++round) {
    const std::size_t from = app_->lines().size();
    keys_.press({XK_Control_L, XK_Alt_L, XK_space}, KeySource::XTest);
    auto started = wait_for("HoldToTalk: hotkey pressed -> starting dictation", from);
    ASSERT_TRUE(started) << "round " << round;
    ASSERT_TRUE(wait_for("kavel: event dictation-state listening", *started));
    keys_.release({XK_Control_L, XK_Alt_L, XK_space}, KeySource::XTest);
    auto released = wait_for("HoldToTalk: hotkey released via plugin -> stopping dictation", *started);
    ASSERT_TRUE(released) << "round " << round;
    ASSERT_TRUE(wait_for("Ending dictation session", *started));
  }
}

TEST_F(AppShortcuts, ACombinationAnotherProgramHoldsStartsSessionsThroughTheHook) {
  ASSERT_TRUE(keys_.grab(XK_space, ControlMask | Mod1Mask));
  start("Ctrl+Alt+Space", "toggle");
  ASSERT_TRUE(wait_for("Shortcut plugin registration failed; falling back to native low-level keyboard hook"));
  keys_.chord({XK_Control_L, XK_Alt_L, XK_space});
  auto started = wait_for("Hook Toggle: combo pressed while idle -> starting dictation");
  ASSERT_TRUE(started);
  EXPECT_TRUE(wait_for("kavel: event dictation-state listening", *started));
  keys_.ungrab(XK_space, ControlMask | Mod1Mask);
}

TEST_F(AppShortcuts, HoldToTalkOnModifiersAloneEndsOnTheRelease) {
  start("Ctrl+Super", "hold_to_talk");
  ASSERT_TRUE(wait_for("Custom key combination handled natively by low-level keyboard hook"));
  keys_.user(XK_Control_L, true);
  keys_.user(XK_Super_L, true);
  auto started = wait_for("Hook HoldToTalk: combo pressed -> starting dictation");
  ASSERT_TRUE(started);
  ASSERT_TRUE(wait_for("kavel: event dictation-state listening", *started));
  keys_.user(XK_Super_L, false);
  keys_.user(XK_Control_L, false);
  auto ended = wait_for("Low-level hook detected keyup of combo key -> stopping dictation", *started);
  ASSERT_TRUE(ended);
  EXPECT_TRUE(wait_for("Ending dictation session", *ended));
}

}  // namespace
}  // namespace kavel::test
