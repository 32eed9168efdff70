// The real X11 layer of the shortcuts inside scripts/desktop-session.sh: key grabs, their
// conflicts and releases, and the keyboard hook starting sessions. The user's keys are pressed
// through the slave device "Xvfb keyboard" or through the XTest device, as on-screen keyboards,
// remote desktop servers and xdotool send them; the keys this process synthesises itself
// (platform::send_key_inputs) are the only ones that must never press or release a shortcut.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <thread>

#include "audio/internal/state.h"
#include "core/log.h"
#include "core/threads.h"
#include "hotkey/hotkey.h"
#include "hotkey/internal/registration.h"
#include "dictation/internal/session.h"
#include "inject/inject.h"
#include "platform/global_shortcuts.h"
#include "platform/keyboard.h"
#include "settings/settings.h"
#include "support/eventually.h"
#include "x_keyboard.h"  // last: Xlib's macros

namespace kavel {
namespace {

using platform::KeyInput;
using platform::ShortcutState;
using test::KeySource;
using test_support::eventually;
using namespace std::chrono_literals;

platform::Shortcut shortcut(const char* text) { return *platform::parse_shortcut(text); }

// The service's events of one shortcut, in order, while it lives (it holds the service's handler).
class ShortcutEvents {
 public:
  explicit ShortcutEvents(const char* watched) {
    platform::set_shortcut_handler([this, watched = shortcut(watched)](const platform::Shortcut& s, ShortcutState state) {
      if (s != watched) return;
      std::lock_guard lock(mutex_);
      seen_.push_back(state);
    });
  }
  ~ShortcutEvents() { platform::set_shortcut_handler(nullptr); }
  ShortcutEvents(const ShortcutEvents&) = delete;
  ShortcutEvents& operator=(const ShortcutEvents&) = delete;

  std::vector<ShortcutState> seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  std::size_t count() const { return seen().size(); }

 private:
  mutable std::mutex mutex_;
  std::vector<ShortcutState> seen_;
};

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
    for (const auto& held : {"Ctrl+Alt+Space", "Ctrl+Alt+K", "Ctrl+Alt+P", "Ctrl+Alt+T"}) {
      platform::unregister_shortcut(shortcut(held));
    }
  }

  test::Keyboard keys_;
  SettingsState* settings_ = nullptr;
};

TEST_F(DesktopShortcuts, AGrabbedShortcutReportsOnePressAndItsReleaseWithoutKeepingTheKeyboard) {
  ShortcutEvents events("Ctrl+Alt+Space");
  auto count = [&] { return events.count(); };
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
  EXPECT_EQ(events.seen(), (std::vector{ShortcutState::Pressed, ShortcutState::Released, ShortcutState::Pressed,
                                        ShortcutState::Released}));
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

// The keys of a combination as this process synthesises them: all down, then all up.
void synthesise_chord(const std::vector<std::uint16_t>& virtual_keys) {
  std::vector<KeyInput> batch;
  for (auto vk : virtual_keys) batch.push_back({vk, 0, false});
  for (auto vk : virtual_keys) batch.push_back({vk, 0, true});
  ASSERT_EQ(platform::send_key_inputs(batch), batch.size());
}

TEST_F(DesktopShortcuts, TheHookStartsAndStopsSessionsOnTheUsersKeysButNotOnItsOwn) {
  start_keyboard_hook();
  LogCapture logs;
  ASSERT_TRUE(register_primary_hotkey("Ctrl+Super"));
  EXPECT_TRUE(logs.contains_text("Custom key combination handled natively by low-level keyboard hook"));

  synthesise_chord({0x11, 0x5B});
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(DICTATION_ACTIVE.load());

  keys_.chord({XK_Control_R, XK_Super_L});
  ASSERT_TRUE(eventually([] { return DICTATION_ACTIVE.load(); }, 10s));
  keys_.chord({XK_Control_L, XK_Super_L});
  ASSERT_TRUE(eventually([] { return !DICTATION_ACTIVE.load(); }, 10s));
}

TEST_F(DesktopShortcuts, TheApplicationsOwnKeysNeverPressAShortcutButAnotherProgramsDo) {
  ShortcutEvents events("Ctrl+Alt+K");
  ASSERT_TRUE(platform::register_shortcut(shortcut("Ctrl+Alt+K")));
  synthesise_chord({0x11, 0x12, 'K'});
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(events.count(), 0u);
  keys_.chord({XK_Control_L, XK_Alt_L, XK_k}, KeySource::XTest);
  EXPECT_TRUE(eventually([&] { return events.count() == 2; }, 10s));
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

// ---- sessions driven by the user's keys, from a keyboard and from the XTest device ----

std::size_t count_messages(const LogCapture& logs, std::string_view message) {
  std::size_t n = 0;
  for (const auto& record : logs.records()) n += record.message == message;
  return n;
}

// How the primary shortcut is taken: a grab of the service, or the hook for modifiers alone.
struct Road {
  const char* hotkey;
  std::vector<KeySym> keys;
  const char* hold_release_log;
};

const Road kRoads[] = {
    {"Ctrl+Alt+Space", {XK_Control_L, XK_Alt_L, XK_space}, "HoldToTalk: hotkey released via plugin -> stopping dictation"},
    {"Ctrl+Super", {XK_Control_L, XK_Super_L}, "Low-level hook detected keyup of combo key -> stopping dictation"},
};

class UsersKeys : public DesktopShortcuts, public ::testing::WithParamInterface<KeySource> {
 protected:
  void SetUp() override {
    DesktopShortcuts::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    start_keyboard_hook();
    // The service's handler may have been taken by a test above: the session machine's again.
    platform::set_shortcut_handler([](const platform::Shortcut& s, ShortcutState state) {
      queue_session_event(ServiceShortcutEvent{s, state});
    });
    HOLD_SESSION.store(false);
  }
  void TearDown() override {
    // A failed test must not leave a key down for the next one.
    for (KeySym k : {XK_Control_L, XK_Alt_L, XK_Super_L, XK_space, XK_t}) {
      keys_.user(k, false);
      keys_.xtest(k, false);
    }
    DesktopShortcuts::TearDown();
  }

  void set_mode(DictationMode mode) { (**settings_->settings.lock()).mode = mode; }

  // Presses the keys from this test's source and holds them until `seen` holds (so the press was
  // taken before the keys go up, as when a person or xdotool presses them), then releases them.
  ::testing::AssertionResult tap(const std::vector<KeySym>& keys, const std::function<bool()>& seen) {
    keys_.press(keys, GetParam());
    const bool taken = eventually(seen, 10s);
    keys_.release(keys, GetParam());
    return taken ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "the press was not taken";
  }
};

bool active() { return DICTATION_ACTIVE.load(); }
bool idle() { return !DICTATION_ACTIVE.load(); }

TEST_P(UsersKeys, HoldToTalkEndsWhenTheShortcutIsReleased) {
  set_mode(DictationMode::HoldToTalk);
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.hotkey);
    ASSERT_TRUE(register_primary_hotkey(road.hotkey));
    LogCapture logs;
    keys_.press(road.keys, GetParam());
    ASSERT_TRUE(eventually([] { return active() && HOLD_SESSION.load(); }, 10s));
    keys_.release(road.keys, GetParam());
    EXPECT_TRUE(eventually([&] { return logs.contains_text(road.hold_release_log); }, 10s));
    ASSERT_TRUE(eventually(idle, 10s));
  }
}

TEST_P(UsersKeys, ToggleStartsAndStopsOnEveryPress) {
  set_mode(DictationMode::Toggle);
  for (const Road& road : kRoads) {
    SCOPED_TRACE(road.hotkey);
    ASSERT_TRUE(register_primary_hotkey(road.hotkey));
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(tap(road.keys, active)) << "start " << round;
      ASSERT_TRUE(tap(road.keys, idle)) << "stop " << round;
    }
  }
}

TEST_P(UsersKeys, TheTransformShortcutFiresOnEveryPress) {
  set_mode(DictationMode::Toggle);
  (**settings_->settings.lock()).transform_hotkey = "Ctrl+Alt+T";
  (**settings_->settings.lock()).transform_selection_enabled = true;
  reregister_all_shortcuts(*settings_);
  LogCapture logs;
  const auto presses = [&] { return count_messages(logs, "Toggle: transform hotkey pressed while idle -> starting transform"); };
  ASSERT_TRUE(tap({XK_Control_L, XK_Alt_L, XK_t}, [&] { return presses() == 1; }));
  ASSERT_TRUE(tap({XK_Control_L, XK_Alt_L, XK_t}, [&] { return presses() == 2; }));
}

TEST_P(UsersKeys, APasteWhileTheShortcutIsHeldDoesNotReleaseIt) {
  set_mode(DictationMode::HoldToTalk);
  const Road& road = kRoads[0];
  ASSERT_TRUE(register_primary_hotkey(road.hotkey));
  LogCapture logs;
  keys_.press(road.keys, GetParam());
  ASSERT_TRUE(eventually(active, 10s));
  ASSERT_TRUE(send_ctrl_v());  // the modifiers' release around it included
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(active());
  EXPECT_FALSE(logs.contains_text(road.hold_release_log));
  EXPECT_FALSE(logs.contains_text("Low-level hook detected keyup of combo key -> stopping dictation"));
  keys_.release(road.keys, GetParam());
  EXPECT_TRUE(eventually([&] { return logs.contains_text(road.hold_release_log); }, 10s));
  ASSERT_TRUE(eventually(idle, 10s));
}

std::string source_name(const ::testing::TestParamInfo<KeySource>& source) {
  return source.param == KeySource::Keyboard ? "XvfbKeyboard" : "XTest";
}

INSTANTIATE_TEST_SUITE_P(Sources, UsersKeys, ::testing::Values(KeySource::Keyboard, KeySource::XTest), source_name);

}  // namespace
}  // namespace kavel
