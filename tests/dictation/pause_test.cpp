// Pausing Kavel's own shortcuts while a shortcut is recorded: every combination goes back to the
// system, presses from the service and the hook are ignored, and resuming takes back what the
// roles hold then. The dictation pause (`is_paused`) and the settings are never touched.
#include <gtest/gtest.h>

#include "hotkey/hotkey_fixture.h"
#include "platform/key_codes.h"

namespace kavel {
namespace {

using test::shortcut;
using test_support::eventually;
namespace fake = platform::fake;

class PausedShortcuts : public test::HotkeyFixture {
 protected:
  void SetUp() override {
    HotkeyFixture::SetUp();
    fake::reset_key_hook();
    change_global([](AppSettings& s) {
      s.hotkey = "Ctrl+Alt+Space";
      s.transform_hotkey = "Ctrl+Alt+T";
      s.mode = DictationMode::Toggle;
    });
    reregister_all_shortcuts(*global_);
  }
  void run(const char* command) {
    auto reply = call_named(hotkey_commands(), command);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_TRUE(reply->is_null());
  }
  static std::vector<platform::Shortcut> registered() {
    auto held = fake::registered_shortcuts();
    std::ranges::sort(held);
    return held;
  }
  static std::vector<platform::Shortcut> sorted(std::vector<platform::Shortcut> shortcuts) {
    std::ranges::sort(shortcuts);
    return shortcuts;
  }
  static void key(std::uint16_t vk, bool down) {
    fake::push_key_event({vk, down, false});
    on_hook_key_event({vk, down, false});
  }
};

TEST_F(PausedShortcuts, TheCombinationsGoBackToTheSystemAndReturnWithWhatTheRolesHoldThen) {
  LogCapture logs;
  run("pause_shortcuts");
  run("pause_shortcuts");  // twice is once
  EXPECT_TRUE(registered().empty());
  EXPECT_EQ(test::messages(logs), std::vector<std::string>{"Paused shortcut handling while a shortcut is recorded"});

  // The recorder's result arrives while paused: noted, registered on resume.
  ASSERT_TRUE(register_primary_hotkey("Ctrl+Shift+K"));
  EXPECT_TRUE(registered().empty());
  run("resume_shortcuts");
  run("resume_shortcuts");
  EXPECT_EQ(registered(), sorted({shortcut("Ctrl+Shift+K"), shortcut("Ctrl+Alt+T")}));
  EXPECT_TRUE(test::find_record(logs, "Resumed shortcut handling"));
  EXPECT_FALSE((**global_->settings.lock()).is_paused);
  EXPECT_FALSE(saved());
}

TEST_F(PausedShortcuts, PressesAreIgnoredWhileReleasesStillEndAHoldSession) {
  change_global([](AppSettings& s) { s.mode = DictationMode::HoldToTalk; });
  press("Ctrl+Alt+Space");
  ASSERT_TRUE(DICTATION_ACTIVE.load());
  run("pause_shortcuts");
  release("Ctrl+Alt+Space");
  EXPECT_FALSE(DICTATION_ACTIVE.load());

  press("Ctrl+Alt+Space");
  press("Ctrl+Alt+T");
  ASSERT_TRUE(register_primary_hotkey("Ctrl+Super"));  // the hook's road
  key(0x11, true);
  key(0x5B, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(DICTATION_ACTIVE.load());
  key(0x5B, false);
  key(0x11, false);

  run("resume_shortcuts");
  key(0x11, true);
  key(0x5B, true);
  EXPECT_TRUE(eventually([] { return DICTATION_ACTIVE.load(); }));
  key(0x5B, false);
  EXPECT_TRUE(eventually([] { return !DICTATION_ACTIVE.load(); }));
  key(0x11, false);
}

// The recorder ends on the key-down of what it records, so the page asks to resume while the new
// combination's keys are still held: taken back then, it would fire at the first key repeat.
TEST_F(PausedShortcuts, ResumingWaitsUntilNoKeyOfACombinationIsDown) {
  namespace vk = platform::key;
  constexpr std::uint16_t kK = 0x4B;
  constexpr std::uint16_t kA = 0x41;
  run("pause_shortcuts");
  key(vk::kLeftCtrl, true);
  key(vk::kLeftShift, true);
  key(kK, true);
  ASSERT_TRUE(register_primary_hotkey("Ctrl+Shift+K"));
  LogCapture logs;
  run("resume_shortcuts");
  EXPECT_TRUE(test::find_record(logs, "Shortcut handling resumes once the shortcut's keys are released"));
  // Each release of a key of the combination leaves it paused while another is down.
  for (std::uint16_t vk : {kK, vk::kLeftShift}) {
    key(vk, false);
    EXPECT_TRUE(registered().empty()) << vk;
    EXPECT_TRUE(shortcut_handling_paused()) << vk;
  }
  key(kA, true);  // a key of no combination is no reason to wait
  key(vk::kLeftCtrl, false);
  EXPECT_EQ(registered(), sorted({shortcut("Ctrl+Shift+K"), shortcut("Ctrl+Alt+T")}));
  EXPECT_FALSE(shortcut_handling_paused());
  EXPECT_TRUE(test::find_record(logs, "Resumed shortcut handling"));
  key(kA, false);

  // A recorder that listens again before the keys are up cancels the waiting resume.
  key(vk::kLeftCtrl, true);
  run("pause_shortcuts");
  run("resume_shortcuts");
  run("pause_shortcuts");
  key(vk::kLeftCtrl, false);
  EXPECT_TRUE(registered().empty());
  EXPECT_TRUE(shortcut_handling_paused());
  run("resume_shortcuts");
  EXPECT_FALSE(shortcut_handling_paused());
}

// Another program took the primary combination while the recorder listened: the hook takes it.
TEST_F(PausedShortcuts, APrimaryThatCannotBeTakenBackGoesToTheHook) {
  run("pause_shortcuts");
  fake::refuse_shortcut(shortcut("Ctrl+Alt+Space"), "taken meanwhile");
  LogCapture logs;
  run("resume_shortcuts");
  auto warned = test::find_record(logs, "Failed to register a shortcut again after recording");
  ASSERT_TRUE(warned);
  EXPECT_EQ(warned->field("error"), "taken meanwhile");
  EXPECT_FALSE(PLUGIN_OWNS_PRIMARY.load());
  EXPECT_EQ(registered(), std::vector{shortcut("Ctrl+Alt+T")});
  key(0x11, true);
  key(0x12, true);
  key(0x20, true);
  EXPECT_TRUE(eventually([] { return DICTATION_ACTIVE.load(); }));
  for (std::uint16_t vk : {0x20, 0x12, 0x11}) key(vk, false);
  run("cancel_dictation");
}

}  // namespace
}  // namespace kavel
