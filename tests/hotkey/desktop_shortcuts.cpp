// The real X11 layer of the shortcuts inside scripts/desktop-session.sh: key grabs, their
// conflicts and releases, and the keyboard hook starting sessions. The user's keys are pressed
// through the slave device "Xvfb keyboard" or through the XTest device, as on-screen keyboards,
// remote desktop servers and xdotool send them; the keys this process synthesises itself
// (platform::send_key_inputs) are the only ones that must never press or release a shortcut.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "audio/internal/state.h"
#include "core/log.h"
#include "core/threads.h"
#include "hotkey/hotkey.h"
#include "hotkey/internal/registration.h"
#include "dictation/internal/session.h"
#include "inject/inject.h"
#include "platform/global_shortcuts.h"
#include "platform/key_codes.h"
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

// The service's events of the watched shortcuts, in order, while it lives (it holds the service's
// handler). The service delivers in the order of the keys, so a press of a second watched
// shortcut, once seen, says that every key before it was judged.
class ShortcutEvents {
 public:
  explicit ShortcutEvents(std::vector<const char*> watched) {
    std::vector<platform::Shortcut> shortcuts;
    for (const char* text : watched) shortcuts.push_back(shortcut(text));
    platform::set_shortcut_handler([this, shortcuts](const platform::Shortcut& s, ShortcutState state) {
      if (std::ranges::find(shortcuts, s) == shortcuts.end()) return;
      std::lock_guard lock(mutex_);
      seen_.emplace_back(s, state);
    });
  }
  ~ShortcutEvents() { platform::set_shortcut_handler(nullptr); }
  ShortcutEvents(const ShortcutEvents&) = delete;
  ShortcutEvents& operator=(const ShortcutEvents&) = delete;

  // The events of one shortcut.
  std::vector<ShortcutState> seen(const char* text) const {
    const platform::Shortcut wanted = shortcut(text);
    std::lock_guard lock(mutex_);
    std::vector<ShortcutState> states;
    for (const auto& [s, state] : seen_) {
      if (s == wanted) states.push_back(state);
    }
    return states;
  }
  std::size_t count(const char* text) const { return seen(text).size(); }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<platform::Shortcut, ShortcutState>> seen_;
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
  ShortcutEvents events({"Ctrl+Alt+Space", "Ctrl+Alt+P"});
  auto count = [&] { return events.count("Ctrl+Alt+Space"); };
  ASSERT_TRUE(platform::register_shortcut(shortcut("Ctrl+Alt+Space")));
  ASSERT_TRUE(platform::register_shortcut(shortcut("Ctrl+Alt+P")));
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
  keys_.chord({XK_Control_L, XK_Alt_L, XK_p});  // after it, nothing of the keys above can come
  ASSERT_TRUE(eventually([&] { return events.count("Ctrl+Alt+P") == 2; }, 10s));
  EXPECT_EQ(events.seen("Ctrl+Alt+Space"), (std::vector{ShortcutState::Pressed, ShortcutState::Released,
                                                         ShortcutState::Pressed, ShortcutState::Released}));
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

// Waits until the hook, the shortcut service and then the session-control thread have acted on
// every key sent before: a key of no shortcut seen by the hook, a request of the service (served
// only after the events its previous one read in), and the transform shortcut's release queued
// behind whatever they passed on (in hold-to-talk its log line is the mark; it ends any session).
// Needs the transform shortcut registered and the hold-to-talk mode.
::testing::AssertionResult settle(test::Keyboard& keys, const LogCapture& logs) {
  constexpr std::uint16_t kF12 = platform::key::kF1 + 11;
  keys.user(XK_F12, true);
  const bool hook_saw = eventually([] { return platform::key_is_down(kF12); }, 10s);
  keys.user(XK_F12, false);
  if (!hook_saw || !eventually([] { return !platform::key_is_down(kF12); }, 10s)) {
    return ::testing::AssertionFailure() << "the hook did not see F12";
  }
  const platform::Shortcut spare = shortcut("Ctrl+Alt+F12");
  if (!platform::register_shortcut(spare)) return ::testing::AssertionFailure() << "Ctrl+Alt+F12 is taken";
  platform::unregister_shortcut(spare);
  constexpr std::string_view kMark = "HoldToTalk: transform hotkey released via plugin -> stopping dictation";
  const auto marks = [&] { return std::ranges::count(logs.records(), kMark, &LogRecord::message); };
  const auto before = marks();
  queue_session_event(ServiceShortcutEvent{shortcut("Ctrl+Alt+T"), ShortcutState::Released});
  if (!eventually([&] { return marks() > before; }, 10s)) return ::testing::AssertionFailure() << "no mark";
  return ::testing::AssertionSuccess();
}

// The transform shortcut (settle's mark) registered, then the primary shortcut.
void hold_to_talk_with_transform(SettingsState& settings) {
  auto guard = settings.settings.lock();
  (**guard).mode = DictationMode::HoldToTalk;
  (**guard).transform_hotkey = "Ctrl+Alt+T";
  (**guard).transform_selection_enabled = true;
}

TEST_F(DesktopShortcuts, TheHookStartsAndStopsSessionsOnTheUsersKeysButNotOnItsOwn) {
  start_keyboard_hook();
  hold_to_talk_with_transform(*settings_);
  reregister_all_shortcuts(*settings_);
  LogCapture logs;
  ASSERT_TRUE(register_primary_hotkey("Ctrl+Super"));
  EXPECT_TRUE(logs.contains_text("Custom key combination handled natively by low-level keyboard hook"));

  synthesise_chord({0x11, 0x5B});
  ASSERT_TRUE(settle(keys_, logs));
  EXPECT_FALSE(logs.contains_text("Hook HoldToTalk: combo pressed -> starting dictation"));

  keys_.press({XK_Control_R, XK_Super_L});
  ASSERT_TRUE(eventually([] { return DICTATION_ACTIVE.load(); }, 10s));
  keys_.release({XK_Control_R, XK_Super_L});
  ASSERT_TRUE(eventually([] { return !DICTATION_ACTIVE.load(); }, 10s));
}

TEST_F(DesktopShortcuts, TheApplicationsOwnKeysNeverPressAShortcutButAnotherProgramsDo) {
  ShortcutEvents events({"Ctrl+Alt+K", "Ctrl+Alt+P"});
  ASSERT_TRUE(platform::register_shortcut(shortcut("Ctrl+Alt+K")));
  ASSERT_TRUE(platform::register_shortcut(shortcut("Ctrl+Alt+P")));
  synthesise_chord({0x11, 0x12, 'K'});
  keys_.chord({XK_Control_L, XK_Alt_L, XK_p});  // once it is in, ours were judged
  ASSERT_TRUE(eventually([&] { return events.count("Ctrl+Alt+P") == 2; }, 10s));
  EXPECT_EQ(events.count("Ctrl+Alt+K"), 0u);
  keys_.chord({XK_Control_L, XK_Alt_L, XK_k}, KeySource::XTest);
  EXPECT_TRUE(eventually([&] { return events.count("Ctrl+Alt+K") == 2; }, 10s));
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
  hold_to_talk_with_transform(*settings_);
  reregister_all_shortcuts(*settings_);
  const Road& road = kRoads[0];
  ASSERT_TRUE(register_primary_hotkey(road.hotkey));
  LogCapture logs;
  keys_.press(road.keys, GetParam());
  ASSERT_TRUE(eventually(active, 10s));
  ASSERT_TRUE(send_ctrl_v());  // the modifiers' release around it included
  ASSERT_TRUE(settle(keys_, logs));  // its mark ends the session
  EXPECT_FALSE(logs.contains_text(road.hold_release_log));
  EXPECT_FALSE(logs.contains_text("Low-level hook detected keyup of combo key -> stopping dictation"));
  keys_.release(road.keys, GetParam());
  ASSERT_TRUE(eventually(idle, 10s));
}

std::string source_name(const ::testing::TestParamInfo<KeySource>& source) {
  return source.param == KeySource::Keyboard ? "XvfbKeyboard" : "XTest";
}

INSTANTIATE_TEST_SUITE_P(Sources, UsersKeys, ::testing::Values(KeySource::Keyboard, KeySource::XTest), source_name);

}  // namespace
}  // namespace kavel
