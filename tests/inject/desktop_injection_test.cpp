// Text injection on the real X11 layer: XTest typing and GtkClipboard pastes into a GTK text view
// (kavel-test-client), read back from the view exactly; the clipboard's previous content put back
// byte for byte; undo of typed and pasted text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <memory>

#include "core/log.h"
#include "desktop/test_client_driver.h"
#include "inject/inject.h"
#include "platform/clipboard.h"
#include "settings/settings.h"

// After the application's headers: Xlib defines macros such as None.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

using namespace kavel;
using namespace std::string_literals;
using test::ClipboardOffer;
using test::TestClient;

const std::string& kPng = test::kPngBytes;

// Characters outside the US keymap, all distinct: more than Xvfb's 19 spare keycodes.
const std::string kManyNonKeymap =
    "\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4\xCE\xB5\xCE\xB6\xCE\xB7\xCE\xB8\xCE\xB9\xCE\xBA\xCE\xBB\xCE\xBC"  // α..μ
    "\xCE\xBD\xCE\xBE\xCE\xBF\xCF\x80\xCF\x81\xCF\x83\xCF\x84\xCF\x85\xCF\x86\xCF\x87\xCF\x88\xCF\x89"  // ν..ω
    "\xD0\x96\xD0\xA9\xD0\xAE\xD0\xAF\xD1\x84\xD1\x8B\xE2\x82\xAC\xE2\x84\xA2\xE2\x88\x9E\xE2\x89\xA0";  // Ж..≠

struct Case {
  const char* name;
  std::string text;
  std::string received;  // what the view holds, when it differs from `text` (GTK keeps no CR)
};

const std::vector<Case> kCases = {
    {"ascii", "Hello, World! 0123456789 ~`@#$%^&*()_+-={}[]|\\:;\"'<>,.?/", ""},
    {"latin_and_punctuation", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x94 \xC2\xBD", ""},
    {"cjk", "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C\xEF\xBC\x8C\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", ""},
    {"emoji_skin_tone_and_zwj",
     "ok \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 "
     "\xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88",
     ""},
    {"line_breaks", "one\ntwo\n\nthree", ""},
    {"crlf", "first\r\nsecond", "first\nsecond"},
    {"tabs", "a\tb\t\tc", ""},
    {"many_distinct_non_keymap", kManyNonKeymap, ""},
    {"mixed_case_and_repeats", "AaBb jjjjjjjjjj QUIZ \xC3\xA9\xC3\xA9\xC3\xA9\xC3\x89", ""},
};

std::string received(const Case& c) { return c.received.empty() ? c.text : c.received; }

class DesktopInjection : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (find_settings_state() == nullptr) register_settings_state(default_settings());
  }

  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
    AppSettings settings = default_settings();
    settings.smart_continuation_casing = false;
    settings.auto_copy_to_clipboard = false;
    **find_settings_state()->settings.lock() = settings;
    **last_injection_slot().lock() = std::nullopt;
    client_ = std::make_unique<TestClient>();
    ASSERT_TRUE(client_->started());
  }

  void TearDown() override {
    set_caps_lock(false);
    if (switched_layout_) test::run_command({"/usr/bin/setxkbmap", "us"});
  }

  static void set_caps_lock(bool on) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return;
    XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XSync(display, False);
    XCloseDisplay(display);
  }

  std::unique_ptr<TestClient> client_;
  bool switched_layout_ = false;
};

TEST_F(DesktopInjection, TypedAndPastedTextReadsBackExactly) {
  for (const char* method : {"type_keys", "clipboard"}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(method) + " " + c.name);
      ASSERT_TRUE(client_->set_text(""));
      auto injected = inject_text(c.text, method, false);
      ASSERT_TRUE(injected) << fmt_inject_error(injected.error());
      EXPECT_EQ(client_->wait_text(received(c)).text, received(c));
    }
  }
}

TEST_F(DesktopInjection, CapsLockOnDoesNotChangeTypedLettersAndStaysOn) {
  set_caps_lock(true);
  ASSERT_TRUE(inject_text("Mixed case, caps: ABC abc", "type_keys", false));
  EXPECT_EQ(client_->wait_text("Mixed case, caps: ABC abc").text, "Mixed case, caps: ABC abc");
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  XkbStateRec state{};
  XkbGetState(display, XkbUseCoreKbd, &state);
  XCloseDisplay(display);
  EXPECT_NE(state.locked_mods & LockMask, 0) << "the user's Caps Lock is put back";
}

TEST_F(DesktopInjection, TypingFollowsALayoutSwitchedWhileRunning) {
  ASSERT_TRUE(inject_text("zy", "type_keys", false));
  ASSERT_EQ(client_->wait_text("zy").text, "zy");
  ASSERT_EQ(test::run_command({"/usr/bin/setxkbmap", "de"}).status, 0);  // Z and Y swap places
  switched_layout_ = true;
  ASSERT_TRUE(client_->set_text(""));
  ASSERT_TRUE(inject_text("zy \xC3\xB6", "type_keys", false));
  EXPECT_EQ(client_->wait_text("zy \xC3\xB6").text, "zy \xC3\xB6");
}

TEST_F(DesktopInjection, APasteRestoresEveryTargetOfThePreviousClipboardByteForByte) {
  const ClipboardOffer previous{{"image/png", kPng}, {"text/plain;charset=utf-8", "before \xE2\x9C\x93"}};
  ASSERT_TRUE(client_->own_clipboard(previous));
  ASSERT_TRUE(inject_text("pasted text", "clipboard", false));
  EXPECT_EQ(client_->wait_text("pasted text").text, "pasted text");
  const auto board = client_->clipboard();
  EXPECT_EQ(board.items, previous);
}

TEST_F(DesktopInjection, AWriteByAnotherApplicationRightAfterThePasteIsKept) {
  ASSERT_TRUE(client_->own_clipboard({{"text/plain", "old"}}));
  const ClipboardOffer theirs{{"text/plain", "written by the user"}};
  ASSERT_TRUE(client_->own_clipboard_when_text("the paste", theirs));
  LogCapture logs;
  ASSERT_TRUE(inject_text("the paste", "clipboard", false));
  EXPECT_EQ(client_->clipboard().items, theirs);
  EXPECT_TRUE(logs.contains_text("Clipboard was updated by another application; skipping restore to prevent race conditions"));
}

TEST_F(DesktopInjection, AnOwnerThatDoesNotAnswerIsLeftAloneAndTheTextIsTyped) {
  TestClient owner;
  ASSERT_TRUE(owner.started());
  const ClipboardOffer previous{{"image/png", kPng}};
  ASSERT_TRUE(owner.own_clipboard(previous));
  ASSERT_TRUE(client_->focus());
  ASSERT_TRUE(owner.freeze(std::chrono::milliseconds(2000)));
  LogCapture logs;
  ASSERT_TRUE(inject_text("typed instead", std::nullopt, false));
  EXPECT_EQ(client_->wait_text("typed instead").text, "typed instead");
  EXPECT_TRUE(logs.contains_text("Clipboard content could not be saved in full; typing the text instead"));
  EXPECT_EQ(client_->clipboard().items, previous) << "the unanswered owner still owns its content";
}

TEST_F(DesktopInjection, UndoAfterTypedEmojiLeavesTheEarlierTextIntact) {
  ASSERT_TRUE(client_->set_text("keep this: "));
  const std::string emoji =
      "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD and \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  ASSERT_TRUE(inject_text(emoji, "type_keys", false));
  ASSERT_EQ(client_->wait_text("keep this: " + emoji).text, "keep this: " + emoji);
  ASSERT_TRUE(undo_last_injection());
  EXPECT_EQ(client_->wait_text("keep this: ").text, "keep this: ");
}

TEST_F(DesktopInjection, UndoAfterAPasteSendsCtrlZ) {
  ASSERT_TRUE(inject_text("pasted", "clipboard", false));
  ASSERT_EQ(client_->wait_text("pasted").text, "pasted");
  ASSERT_TRUE(client_->reset_keys());
  ASSERT_TRUE(undo_last_injection());
  std::vector<std::string> keys;
  for (int i = 0; i < 200 && keys.empty(); ++i) {
    keys = client_->keys();
    if (keys.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(keys, std::vector<std::string>{"Ctrl+z"});
}

}  // namespace
