// The real X11 layer of the shortcuts inside scripts/desktop-session.sh: key grabs, their
// conflicts and releases, and the keyboard hook starting sessions. The user's keys are pressed
// through the slave device "Xvfb keyboard" (its raw events count as real); core XTest keys are
// what a program synthesises and count as injected.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "audio/state.h"
#include "core/log.h"
#include "core/threads.h"
#include "hotkey/hotkey.h"
#include "hotkey/registration.h"
#include "platform/global_shortcuts.h"
#include "settings/state.h"
#include "support/eventually.h"
#include "x_keyboard.h"  // last: Xlib's macros

namespace kavel {
namespace {

using platform::ShortcutState;
using test_support::eventually;
using namespace std::chrono_literals;

platform::Shortcut shortcut(const char* text) { return *platform::parse_shortcut(text); }

class DesktopShortcuts : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(keys_.ready()) << "no \"Xvfb keyboard\" device";
    forget_registered_shortcuts();
    init_hook_app_handle();
    settings_ = &register_settings_state(default_settings());
    **settings_->settings.lock() = default_settings();
    (**settings_->settings.lock()).mode = DictationMode::Toggle;
    DICTATION_ACTIVE.store(false);
  }
  void TearDown() override {
    for (const auto& held : {"Ctrl+Alt+Space", "Ctrl+Alt+K", "Ctrl+Alt+P"}) platform::unregister_shortcut(shortcut(held));
  }

  test::Keyboard keys_;
  SettingsState* settings_ = nullptr;
};

TEST_F(DesktopShortcuts, AGrabbedShortcutReportsOnePressAndItsReleaseWithoutKeepingTheKeyboard) {
  std::mutex mutex;
  std::vector<ShortcutState> seen;
  platform::set_shortcut_handler([&](const platform::Shortcut& s, ShortcutState state) {
    if (s != shortcut("Ctrl+Alt+Space")) return;
    std::lock_guard lock(mutex);
    seen.push_back(state);
  });
  auto count = [&] {
    std::lock_guard lock(mutex);
    return seen.size();
  };
  ASSERT_TRUE(platform::register_shortcut(shortcut("Ctrl+Alt+Space")));
  keys_.user(XK_Control_L, true);
  keys_.user(XK_Alt_L, true);
  keys_.user(XK_space, true);
  ASSERT_TRUE(eventually([&] { return count() == 1; }, 10s));
  EXPECT_FALSE(keys_.keyboard_taken());  // a Ctrl+C sent now reaches the focused window
  keys_.user(XK_space, true);            // the key repeats
  keys_.user(XK_space, false);
  ASSERT_TRUE(eventually([&] { return count() == 2; }, 10s));
  keys_.user(XK_Alt_L, false);
  keys_.user(XK_Control_L, false);
  keys_.chord({XK_Control_L, XK_Alt_L, XK_space});  // the next press is reported again
  ASSERT_TRUE(eventually([&] { return count() == 4; }, 10s));
  std::this_thread::sleep_for(200ms);
  std::lock_guard lock(mutex);
  EXPECT_EQ(seen, (std::vector{ShortcutState::Pressed, ShortcutState::Released, ShortcutState::Pressed,
                               ShortcutState::Released}));
  platform::set_shortcut_handler(nullptr);
}

TEST_F(DesktopShortcuts, AShortcutAnotherProgramHoldsIsRefusedAndLeftToTheHook) {
  ASSERT_TRUE(keys_.grab(XK_k, ControlMask | Mod1Mask));
  EXPECT_FALSE(platform::register_shortcut(shortcut("Ctrl+Alt+K")));
  LogCapture logs;
  ASSERT_TRUE(register_primary_hotkey("Ctrl+Alt+K"));
  EXPECT_FALSE(PLUGIN_OWNS_PRIMARY.load());
  EXPECT_TRUE(logs.contains_text("Shortcut plugin registration failed; falling back to native low-level keyboard hook"));
  // Nothing of the refused registration stays behind: once free, it can be taken.
  keys_.ungrab(XK_k, ControlMask | Mod1Mask);
  EXPECT_TRUE(platform::register_shortcut(shortcut("Ctrl+Alt+K")));
}

TEST_F(DesktopShortcuts, ADeletedProfilesShortcutIsGivenBack) {
  CleanupProfile profile;
  profile.id = "p";
  profile.name = "P";
  profile.hotkey = "Ctrl+Alt+P";
  (**settings_->settings.lock()).cleanup_profiles = {profile};
  reregister_all_shortcuts(*settings_);
  EXPECT_FALSE(keys_.grab(XK_p, ControlMask | Mod1Mask));
  (**settings_->settings.lock()).cleanup_profiles.clear();
  reregister_all_shortcuts(*settings_);
  EXPECT_TRUE(keys_.grab(XK_p, ControlMask | Mod1Mask));
  keys_.ungrab(XK_p, ControlMask | Mod1Mask);
}

// The hook runs for the life of the process; this waits until it is installed.
void start_keyboard_hook() {
  static std::once_flag started;
  std::call_once(started, [] {
    LogCapture logs;
    ASSERT_TRUE(spawn_named("kavel-ll-keyboard-hook", keyboard_hook_thread));
    ASSERT_TRUE(eventually([&] { return logs.contains_text("Installed low-level keyboard hook"); }, 10s));
  });
}

TEST_F(DesktopShortcuts, TheHookStartsAndStopsSessionsOnRealKeysOnly) {
  start_keyboard_hook();
  LogCapture logs;
  ASSERT_TRUE(register_primary_hotkey("Ctrl+Super"));
  EXPECT_TRUE(logs.contains_text("Custom key combination handled natively by low-level keyboard hook"));

  keys_.chord({XK_Control_L, XK_Super_L}, /*as_user=*/false);  // synthesised: ignored
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(DICTATION_ACTIVE.load());

  keys_.chord({XK_Control_R, XK_Super_L});
  ASSERT_TRUE(eventually([] { return DICTATION_ACTIVE.load(); }, 10s));
  keys_.chord({XK_Control_L, XK_Super_L});
  ASSERT_TRUE(eventually([] { return !DICTATION_ACTIVE.load(); }, 10s));
}

TEST_F(DesktopShortcuts, ACombinationHeldByAnotherProgramStillStartsSessionsThroughTheHook) {
  start_keyboard_hook();
  ASSERT_TRUE(keys_.grab(XK_space, ControlMask | Mod1Mask));
  ASSERT_TRUE(register_primary_hotkey("Ctrl+Alt+Space"));
  EXPECT_FALSE(PLUGIN_OWNS_PRIMARY.load());
  keys_.chord({XK_Control_L, XK_Alt_L, XK_space});
  EXPECT_TRUE(eventually([] { return DICTATION_ACTIVE.load(); }, 10s));
  keys_.ungrab(XK_space, ControlMask | Mod1Mask);
}

}  // namespace
}  // namespace kavel
