// The transform shortcut's start: the selection is copied with Ctrl+C and kept with every format
// of the clipboard it displaced, bound to its session; each way a session can end without a
// transform puts that clipboard back.
#include <gtest/gtest.h>

#include "core/unicode.h"
#include "dictation/internal/session.h"
#include "hotkey/hotkey_fixture.h"

namespace kavel {
namespace {

using test_support::eventually;
namespace fake = platform::fake;

const platform::ClipboardContents kEarlier{{{"text/plain", "earlier"}, {"image/png", "\x89PNG"}}};

platform::ClipboardContents text(std::string value) { return {{{"text/plain", std::move(value)}}}; }

class TransformStart : public test::HotkeyFixture {
 protected:
  void SetUp() override {
    HotkeyFixture::SetUp();
    fake::set_foreground_window(platform::ForegroundWindow{1, 100});
    fake::external_clipboard_write(kEarlier);
    change_global([](AppSettings& s) { s.mode = DictationMode::Toggle; });
  }
  void TearDown() override {
    fake::set_key_batch_listener(nullptr);
    HotkeyFixture::TearDown();
  }

  // The focused application answers Ctrl+C by copying `copied` (nothing: it leaves the clipboard).
  static void focused_app_copies(std::optional<std::string> copied) {
    fake::set_key_batch_listener([copied](const std::vector<platform::KeyInput>& batch) {
      for (const auto& key : batch) {
        if (key.virtual_key == 'C' && !key.release && copied) fake::external_clipboard_write(text(*copied));
      }
    });
  }
  static bool ctrl_c_sent() { return fake::count_key_events('C') > 0; }
  AppSettings settings() { return *settings_snapshot_or_none(global_); }
};

TEST_F(TransformStart, TheSelectionStartsASessionWithItsPreview) {
  struct Case {
    std::string selection;
    std::string preview;
  };
  const Case cases[] = {
      {std::string(40, 'x'), std::string(32, 'x') + "..."},
      {std::string(32, 'y'), std::string(32, 'y')},
      {"  émoji 😀 ", "  émoji 😀 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preview);
    DICTATION_ACTIVE.store(false);
    fake::reset_shell();
    focused_app_copies(c.selection);
    LogCapture logs;
    start_selection_transform_session(settings());
    ASSERT_TRUE(DICTATION_ACTIVE.load());
    EXPECT_EQ(test::find_record(logs, "Captured active text selection for voice transform")->field("chars"),
              std::to_string(count_code_points(c.selection)));
    EXPECT_EQ(test::find_record(logs, "Starting Voice Selection Transform session")->field("preview"), c.preview);
    nlohmann::json listening{{"state", "listening"}, {"transform_preview", c.preview}};
    EXPECT_EQ(states(), std::vector<std::string>{listening.dump()});
    auto pending = take_pending_selection_transform(DICTATION_SESSION_SERIAL.load());
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->selection, c.selection);
    EXPECT_EQ(pending->saved_clipboard, kEarlier);
    fake::external_clipboard_write(kEarlier);
  }
}

TEST_F(TransformStart, NothingUsableSelectedShowsTheHintAndKeepsTheClipboard) {
  struct Case {
    const char* name;
    std::optional<std::string> copied;
    bool focused;
    bool clipboard_saves = true;
  };
  const Case cases[] = {
      {"the application copies nothing", std::nullopt, true},
      {"it copies an empty string", "", true},
      {"it copies white space", " \n", true},
      {"no focused window", "never copied", false},
      // The copy would replace what the user had on the clipboard for good.
      {"the clipboard cannot be saved", "never copied", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake::reset_shell();
    fake::reset_keyboard();
    focused_app_copies(c.copied);
    if (!c.focused) fake::set_foreground_window(std::nullopt);
    fake::set_clipboard_owner_unresponsive(!c.clipboard_saves);
    LogCapture logs;
    start_selection_transform_session(settings());
    EXPECT_FALSE(DICTATION_ACTIVE.load());
    EXPECT_EQ(states(), std::vector<std::string>{R"({"state":"no_selection"})"});
    EXPECT_TRUE(test::find_record(logs, "Transform shortcut pressed but no text was selected"));
    fake::set_clipboard_owner_unresponsive(false);
    EXPECT_EQ(fake::fake_clipboard(), kEarlier);
    EXPECT_EQ(ctrl_c_sent(), c.focused && c.clipboard_saves);
    EXPECT_FALSE(take_pending_selection_transform(DICTATION_SESSION_SERIAL.load()));
    fake::set_foreground_window(platform::ForegroundWindow{1, 100});
  }
  // The hint closes by itself.
  EXPECT_TRUE(eventually([] { return states().back() == R"({"state":"idle"})"; }));
}

TEST_F(TransformStart, CancelPutsTheClipboardBackUnlessTheUserCopiedMeanwhile) {
  focused_app_copies("selected words");
  start_selection_transform_session(settings());
  ASSERT_TRUE(DICTATION_ACTIVE.load());
  EXPECT_TRUE(call_named(hotkey_commands(), "cancel_dictation")->is_null());
  EXPECT_EQ(fake::fake_clipboard(), kEarlier);

  start_selection_transform_session(settings());
  fake::external_clipboard_write(text("copied during the session"));
  EXPECT_TRUE(call_named(hotkey_commands(), "cancel_dictation")->is_null());
  EXPECT_EQ(fake::fake_clipboard(), text("copied during the session"));
  EXPECT_FALSE(take_pending_selection_transform(DICTATION_SESSION_SERIAL.load()));
}

// A transform session rejected before transcription (here: nothing recorded) must not turn the
// next dictation into a transform.
TEST_F(TransformStart, ARejectedSessionDropsItsTransform) {
  focused_app_copies("selected words");
  LogCapture logs;
  start_selection_transform_session(settings());
  const auto serial = DICTATION_SESSION_SERIAL.load();
  end_dictation_session();
  ASSERT_TRUE(eventually([&] { return logs.contains_text("accidental tap"); }));
  ASSERT_TRUE(eventually([] { return fake::fake_clipboard() == kEarlier; }));
  EXPECT_FALSE(take_pending_selection_transform(serial));
}

TEST_F(TransformStart, APressThatLosesToARunningSessionStoresNothing) {
  DICTATION_ACTIVE.store(true);
  const auto serial = DICTATION_SESSION_SERIAL.load();
  focused_app_copies("selected words");
  start_selection_transform_session(settings());
  EXPECT_EQ(DICTATION_SESSION_SERIAL.load(), serial);
  EXPECT_FALSE(take_pending_selection_transform(serial));
  EXPECT_EQ(fake::fake_clipboard(), kEarlier);
}

TEST_F(TransformStart, TheTransformShortcutDrivesTheSessionMachine) {
  change_global([](AppSettings& s) { s.transform_hotkey = " ctrl+alt+t "; });
  reregister_all_shortcuts(*global_);  // the handler asks the registry whose combination it is
  focused_app_copies("selected words");
  press("Ctrl+Alt+T");
  ASSERT_TRUE(DICTATION_ACTIVE.load());
  press("Ctrl+Alt+T");
  EXPECT_FALSE(DICTATION_ACTIVE.load());

  change_global([](AppSettings& s) { s.mode = DictationMode::HoldToTalk; });
  press("Ctrl+Alt+T");
  ASSERT_TRUE(HOLD_SESSION.load());
  release("Ctrl+Alt+T");
  EXPECT_FALSE(DICTATION_ACTIVE.load());
  EXPECT_FALSE(HOLD_SESSION.load());

  // Disabled, the transform shortcut is just another press of the primary.
  change_global([](AppSettings& s) { s.transform_selection_enabled = false; });
  press("Ctrl+Alt+T");
  EXPECT_TRUE(DICTATION_ACTIVE.load());
  EXPECT_FALSE(take_pending_selection_transform(DICTATION_SESSION_SERIAL.load()));
}

}  // namespace
}  // namespace kavel
