// The session machine driven by the service's events and by the keyboard hook, the profile
// override, media pause and cancel_dictation. No capture state is registered: sessions start
// and end without recording, so their end finds a tap and goes back to idle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/clock.h"
#include "dictation/internal/session.h"
#include "hotkey/hotkey_fixture.h"

namespace kavel {
namespace {

using platform::ShortcutState;
using test::shortcut;
using test_support::eventually;
namespace fake = platform::fake;

class Sessions : public test::HotkeyFixture {
 protected:
  void set_mode(DictationMode mode) {
    change_global([&](AppSettings& s) { s.mode = mode; });
  }

  // Sessions that earlier tests ended finish on threads of their own ("kavel-session-finisher",
  // cut to 15 bytes), each ending with its own "idle"; the states sent after this are this test's.
  static std::size_t states_after_earlier_sessions() {
    const auto finisher_running = [] {
      for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.starts_with("kavel-session-f")) return true;
      }
      return false;
    };
    EXPECT_TRUE(eventually([&] { return !finisher_running(); }));
    return states().size();
  }
};

TEST_F(Sessions, ToggleAndHoldToTalkFollowTheMachine) {
  set_mode(DictationMode::Toggle);
  press("Ctrl+Alt+Space");
  EXPECT_TRUE(DICTATION_ACTIVE.load());
  EXPECT_EQ(states(), std::vector<std::string>{R"({"state":"listening"})"});
  EXPECT_TRUE(fake::window_state("overlay")->visible);
  release("Ctrl+Alt+Space");  // nothing in toggle mode
  EXPECT_TRUE(DICTATION_ACTIVE.load());
  press("Ctrl+Alt+Space");
  EXPECT_FALSE(DICTATION_ACTIVE.load());

  set_mode(DictationMode::HoldToTalk);
  press("Ctrl+Alt+Space");
  EXPECT_TRUE(DICTATION_ACTIVE.load());
  EXPECT_TRUE(HOLD_SESSION.load());
  const auto serial = DICTATION_SESSION_SERIAL.load();
  press("Ctrl+Alt+Space");  // a repeat changes nothing
  EXPECT_EQ(DICTATION_SESSION_SERIAL.load(), serial);
  release("Ctrl+Alt+Space");
  EXPECT_FALSE(DICTATION_ACTIVE.load());
  EXPECT_FALSE(HOLD_SESSION.load());
  release("Ctrl+Alt+Space");  // no session: nothing to end
  EXPECT_FALSE(DICTATION_ACTIVE.load());
}

constexpr const char* kPausedNotice =
    R"({"state":"paused","message":"Dictation is paused: choose Resume Dictation in the tray menu"})";

// While paused nothing starts; each press of one of Kavel's shortcuts says so on the overlay, which
// closes by itself (in virtual time); a release only logs. A session that runs already keeps its
// overlay.
TEST_F(Sessions, WhilePausedPressesStartNothingAndSaySoOnTheOverlay) {
  change_global([](AppSettings& s) {
    s.is_paused = true;
    s.transform_hotkey = "Ctrl+Alt+T";
  });
  const std::size_t earlier = states_after_earlier_sessions();
  const auto sent = [earlier] {
    auto all = states();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(earlier), all.end());
  };
  VirtualClock clock;
  LogCapture logs;
  press("Ctrl+Alt+Space");
  release("Ctrl+Alt+Space");
  press("Ctrl+Alt+T");
  EXPECT_FALSE(DICTATION_ACTIVE.load());
  EXPECT_EQ(test::messages(logs), std::vector<std::string>(3, "Shortcut pressed, but dictation is currently paused in settings"));
  EXPECT_EQ(sent(), (std::vector<std::string>{kPausedNotice, kPausedNotice}));
  EXPECT_TRUE(fake::window_state("overlay")->visible);

  ASSERT_TRUE(clock.wait_for_sleepers(2));
  clock.advance(std::chrono::seconds(3));
  ASSERT_TRUE(eventually([&] { return sent().back() == R"({"state":"idle"})"; }));
  EXPECT_FALSE(fake::window_state("overlay")->visible);

  DICTATION_ACTIVE.store(true);
  press("Ctrl+Alt+Space");
  EXPECT_EQ(std::ranges::count(sent(), std::string(kPausedNotice)), 2);
  DICTATION_ACTIVE.store(false);
}

TEST_F(Sessions, ProfileShortcutsOverrideTheProfileAndThePrimaryResetsIt) {
  set_mode(DictationMode::Toggle);
  CleanupProfile formal{"p-formal", "Formal", "briefcase", "", "Ctrl+Alt+Space", false, true};
  CleanupProfile casual{"p-casual", "Casual", "smile", "", "Ctrl+Alt+C", false, true};
  CleanupProfile off{"p-off", "Off", "x", "", "Ctrl+Alt+O", false, false};
  change_global([&](AppSettings& s) {
    s.cleanup_profiles = {formal, casual, off};
    s.active_profile_id = "p-off";
  });
  reregister_all_shortcuts(*global_);  // the handler asks the registry whose combination it is
  press("Ctrl+Alt+C");
  EXPECT_EQ(profile_override(), "p-casual");
  EXPECT_EQ(states().back(), R"({"state":"listening","profile_name":"Casual","profile_icon":"smile"})");
  press("Ctrl+Alt+C");  // stops and keeps the override
  EXPECT_FALSE(DICTATION_ACTIVE.load());
  EXPECT_EQ(profile_override(), "p-casual");

  // The primary text equals profile "Formal": the press counts as that profile's.
  press("Ctrl+Alt+Space");
  EXPECT_EQ(profile_override(), "p-formal");
  press("Ctrl+Alt+Space");

  // A disabled profile's shortcut counts as the primary; the disabled active profile shows no badge.
  press("Ctrl+Alt+O");
  EXPECT_EQ(profile_override(), "p-off");
  EXPECT_EQ(states().back(), R"({"state":"listening"})");
}

TEST_F(Sessions, MediaIsPausedOnceAtEachStartAndResumedAtEachEnd) {
  set_mode(DictationMode::Toggle);
  change_global([](AppSettings& s) { s.media_pause_enabled = true; });
  for (int i = 0; i < 2; ++i) {
    press("Ctrl+Alt+Space");
    press("Ctrl+Alt+Space");
  }
  EXPECT_EQ(media_keys(), 4u);
  EXPECT_FALSE(MEDIA_PAUSED.load());
}

TEST_F(Sessions, MissingOrPoisonedSettingsDropTheEventWithAWarning) {
  poison_settings_lock(*global_);
  LogCapture logs;
  press("Ctrl+Alt+Space");
  EXPECT_FALSE(DICTATION_ACTIVE.load());
  EXPECT_EQ(test::find_record(logs, "Settings lock poisoned in shortcut handler")->level, LogLevel::Warn);
  global_->settings.clear_poison();
}

TEST_F(Sessions, CancelEndsTheSessionWithoutAJob) {
  LogCapture logs;
  EXPECT_TRUE(call_named(hotkey_commands(), "cancel_dictation")->is_null());
  EXPECT_TRUE(states().empty());  // no session: only the overlay is hidden
  EXPECT_EQ(media_keys(), 0u);

  change_global([](AppSettings& s) { s.media_pause_enabled = true; });
  press("Ctrl+Alt+Space");
  EXPECT_TRUE(call_named(hotkey_commands(), "cancel_dictation")->is_null());
  EXPECT_FALSE(DICTATION_ACTIVE.load());
  EXPECT_FALSE(HOLD_SESSION.load());
  EXPECT_EQ(states().back(), R"({"state":"idle"})");
  EXPECT_FALSE(fake::window_state("overlay")->visible);
  EXPECT_EQ(media_keys(), 2u);
  EXPECT_TRUE(
      test::find_record(logs, "Cancelling active dictation session by user request (Esc / Cancel button)"));
}

// ---- the keyboard hook road ----

class Hook : public Sessions {
 protected:
  void SetUp() override {
    Sessions::SetUp();
    fake::reset_key_hook();
  }
  static void key(std::uint16_t vk, bool down, bool injected = false) {
    fake::push_key_event({vk, down, injected});  // the table alone: no loop runs
    on_hook_key_event({vk, down, injected});
  }
  static bool active() { return eventually([] { return DICTATION_ACTIVE.load(); }); }
  static bool idle() { return eventually([] { return !DICTATION_ACTIVE.load(); }); }
};

TEST_F(Hook, StartsAndStopsAModifierOnlyCombinationInToggleMode) {
  set_mode(DictationMode::Toggle);
  ASSERT_TRUE(register_primary_hotkey("Ctrl+Super"));
  set_profile_override("left-by-a-profile-shortcut");
  key(0xA2, true);  // left Ctrl
  key(0x5B, true);  // left Super
  ASSERT_TRUE(active());
  EXPECT_EQ(profile_override(), std::nullopt);  // the primary's press resets the override
  const auto serial = DICTATION_SESSION_SERIAL.load();
  key(0x5B, true);  // repeat
  key(0x5B, false);
  key(0xA3, true);  // right Ctrl while the left is still down: nothing new
  key(0xA3, false);
  key(0x5C, true);  // right Super completes the combination again: stop
  ASSERT_TRUE(idle());
  EXPECT_EQ(DICTATION_SESSION_SERIAL.load(), serial);
}

TEST_F(Hook, HoldToTalkEndsOnTheFirstReleaseAndIgnoresInjectedKeys) {
  set_mode(DictationMode::HoldToTalk);
  ASSERT_TRUE(register_primary_hotkey("Ctrl+Super"));
  key(0x11, true);
  key(0x5B, true);
  ASSERT_TRUE(active());
  key(0xA2, false, /*injected=*/true);  // our own paste's Ctrl
  key(0xA2, true, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(DICTATION_ACTIVE.load());
  key(0x11, false);
  ASSERT_TRUE(idle());
  key(0x5B, false);
}

TEST_F(Hook, LeavesTheServicesShortcutAloneButEndsItsHoldSession) {
  set_mode(DictationMode::HoldToTalk);
  ASSERT_TRUE(register_primary_hotkey("Ctrl+Alt+Space"));
  key(0x11, true);
  key(0x12, true);
  key(0x20, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(DICTATION_ACTIVE.load());  // the service owns it
  press("Ctrl+Alt+Space");                // ...and starts it
  ASSERT_TRUE(HOLD_SESSION.load());
  key(0x20, false);
  ASSERT_TRUE(idle());
}

TEST_F(Hook, WhilePausedAPressStartsNothingAndSaysSoOnTheOverlay) {
  set_mode(DictationMode::Toggle);
  change_global([](AppSettings& s) { s.is_paused = true; });
  ASSERT_TRUE(register_primary_hotkey("Ctrl+Super"));
  const std::size_t earlier = states_after_earlier_sessions();
  const auto sent = [earlier] {
    auto all = states();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(earlier), all.end());
  };
  VirtualClock clock;
  LogCapture logs;
  key(0x11, true);
  key(0x5B, true);
  key(0x5B, false);
  ASSERT_TRUE(clock.wait_for_sleepers(1));  // the notice is out and its closer waits
  EXPECT_FALSE(DICTATION_ACTIVE.load());
  EXPECT_EQ(sent(), std::vector<std::string>{kPausedNotice});
  EXPECT_TRUE(logs.records().empty());
  clock.advance(std::chrono::seconds(3));
  ASSERT_TRUE(eventually([&] { return sent().back() == R"({"state":"idle"})"; }));
}

TEST_F(Hook, TheThreadLogsItsInstallOrItsFailure) {
  LogCapture logs;
  fake::fail_key_hook_install("no X server");
  keyboard_hook_thread();
  EXPECT_EQ(test::find_record(logs, "Failed to install low-level keyboard hook fallback")->field("error"),
            "no X server");
  fake::fail_key_hook_install(std::nullopt);
  std::thread hook([] { keyboard_hook_thread(); });
  ASSERT_TRUE(fake::wait_for_key_hook());
  EXPECT_TRUE(test::find_record(logs, "Installed low-level keyboard hook (WH_KEYBOARD_LL) on background thread"));
  fake::stop_key_hook();
  hook.join();
  EXPECT_TRUE(test::find_record(logs, "Cleaned up low-level keyboard hook"));
}

}  // namespace
}  // namespace kavel
