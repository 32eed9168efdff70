// Text injection on the fakes: the focus check, continuation casing, the trailing space, paste
// with the clipboard's previous content put back, typing, and undo.
#include <gtest/gtest.h>

#include <thread>

#include "core/log.h"
#include "inject/inject.h"
#include "platform/fake/control.h"
#include "settings/settings.h"

namespace {

using namespace kavel;
using platform::ClipboardContents;
using platform::ClipboardItem;
using platform::KeyInput;
namespace fake = platform::fake;

// The units typed by Unicode batches, as UTF-8 text.
std::string typed_text() {
  std::u16string units;
  for (const auto& batch : fake::key_batches()) {
    for (const KeyInput& key : batch) {
      if (key.unicode_unit != 0 && !key.release) units.push_back(static_cast<char16_t>(key.unicode_unit));
    }
  }
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    char32_t cp = units[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size()) cp = 0x10000 + ((cp - 0xD800) << 10) + (units[++i] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else {
      std::string encoded;
      // Enough for the tests' characters.
      if (cp < 0x800) {
        encoded = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
      } else if (cp < 0x10000) {
        encoded = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                   static_cast<char>(0x80 | (cp & 0x3F))};
      } else {
        encoded = {static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                   static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
      }
      out += encoded;
    }
  }
  return out;
}

bool pasted() { return fake::count_key_events('V') == 1; }

ClipboardContents text_clip(std::string text) { return {{ClipboardItem{"text/plain", std::move(text)}}}; }

class Injection : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset_all();
    fake::set_foreground_window(platform::ForegroundWindow{7, 100});
    SettingsState& state = register_settings_state(default_settings());
    **state.settings.lock() = default_settings();
    **last_injection_slot().lock() = std::nullopt;
  }

  void with_settings(const std::function<void(AppSettings&)>& change) {
    change(**find_settings_state()->settings.lock());
  }
};

TEST(Continuation, DecapitalizeKeepsAcronymsAndI) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"It works", "it works"}, {"Über", "über"},       {"  Hello", "  hello"}, {"I think", "I think"},
      {"I'm here", "I'm here"}, {"I", "I"},             {"NASA launched", "NASA launched"},
      {"OK then", "OK then"},   {"9 lives", "9 lives"}, {"\"Quote\"", "\"Quote\""}, {"   ", "   "},
      {"A", "a"},               {"İstanbul", "i̇stanbul"}};
  for (const auto& [in, out] : table) EXPECT_EQ(decapitalize_for_continuation(in), out) << in;
}

TEST_F(Injection, ContinuationCasingFollowsThePreviousInsertion) {
  struct Case {
    const char* previous;
    std::chrono::seconds age;
    const char* text;
    const char* inserted;
  };
  const std::vector<Case> table = {
      {"We left.", std::chrono::seconds(2), "Then it rained", "Then it rained"},
      {"we went ", std::chrono::seconds(3), "Then we left", "then we left"},
      {"we went", std::chrono::seconds(1), "Then", " then"},
      {"we went", std::chrono::seconds(5), "Then", "Then"},
      {"we went", std::chrono::seconds(1), "9 lives", " 9 lives"},
      {"we went", std::chrono::seconds(1), "  Hello", "  hello"},
  };
  with_settings([](AppSettings& s) { s.injection_method = InjectionMethod::TypeKeys; });
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    record_last_injection(1, InjectionMethod::TypeKeys, c.previous);
    (**last_injection_slot().lock())->at -= c.age;
    fake::reset_keyboard();
    ASSERT_TRUE(inject_text(c.text, std::nullopt, false));
    EXPECT_EQ(typed_text(), c.inserted);
  }
}

TEST_F(Injection, TrailingSpaceOnlyWhenTheTextDoesNotEndInOne) {
  const std::vector<std::pair<std::string, std::string>> table = {
      {"done", "done "}, {"done ", "done "}, {"line\n", "line\n "}, {"tab\t", "tab\t "}};
  with_settings([](AppSettings& s) { s.smart_continuation_casing = false; });
  for (const auto& [text, inserted] : table) {
    fake::reset_keyboard();
    ASSERT_TRUE(inject_text(text, "type_keys", true));
    EXPECT_EQ(typed_text(), inserted);
  }
}

TEST_F(Injection, MethodNameChoosesTheMethodElseTheSetting) {
  const std::vector<std::pair<std::optional<std::string>, bool>> table = {
      {"type_keys", false}, {"clipboard", true}, {"Type_Keys", true}, {std::nullopt, true}, {"other", true}};
  for (const auto& [name, expect_paste] : table) {
    fake::reset_keyboard();
    ASSERT_TRUE(inject_text("hi", name, false));
    EXPECT_EQ(pasted(), expect_paste) << name.value_or("none");
  }
}

TEST_F(Injection, PasteRestoresEveryFormatOfThePreviousContent) {
  const ClipboardContents previous = {
      {ClipboardItem{"image/png", std::string("\x89PNG\r\n\x1a\n\0\1", 10)}, ClipboardItem{"text/html", "<b>x</b>"}}};
  fake::external_clipboard_write(previous);
  ClipboardContents during_paste;
  fake::set_key_batch_listener([&](const std::vector<KeyInput>&) {
    if (during_paste.items.empty()) during_paste = fake::fake_clipboard();
  });
  ASSERT_TRUE(inject_text("Hello", std::nullopt, true));
  EXPECT_TRUE(pasted());
  EXPECT_EQ(fake::fake_clipboard(), previous);

  fake::reset_clipboard();
  ASSERT_TRUE(inject_text("Hello", std::nullopt, true));
  EXPECT_TRUE(fake::fake_clipboard().items.empty()) << "an empty clipboard is empty again";
}

TEST_F(Injection, AWriteByAnotherApplicationDuringThePasteIsKept) {
  fake::external_clipboard_write(text_clip("before"));
  fake::set_key_batch_listener([](const std::vector<KeyInput>& batch) {
    if (batch.size() == 4 && batch[1].virtual_key == 'V') fake::external_clipboard_write(text_clip("theirs"));
  });
  LogCapture logs;
  ASSERT_TRUE(inject_text("mine", std::nullopt, false));
  EXPECT_EQ(fake::fake_clipboard(), text_clip("theirs"));
  EXPECT_TRUE(logs.contains_text("Clipboard was updated by another application; skipping restore to prevent race conditions"));
}

TEST_F(Injection, ContentThatCannotBeSavedInFullIsLeftAloneAndTheTextTyped) {
  const ClipboardContents bitmap = {{ClipboardItem{"image/bmp", "BM..."}}};
  for (bool unresponsive : {true, false}) {
    SetUp();
    fake::external_clipboard_write(bitmap);
    if (unresponsive) {
      fake::set_clipboard_owner_unresponsive(true);
    } else {
      fake::fail_clipboard_reads("cannot read");
    }
    LogCapture logs;
    ASSERT_TRUE(inject_text("typed instead", std::nullopt, false));
    EXPECT_FALSE(pasted());
    EXPECT_EQ(typed_text(), "typed instead");
    EXPECT_EQ(fake::fake_clipboard(), bitmap);
    EXPECT_TRUE(logs.contains_text("Clipboard content could not be saved in full; typing the text instead"));
    EXPECT_EQ((**last_injection_slot().lock())->method, InjectionMethod::TypeKeys);
  }
}

TEST_F(Injection, AutoCopyLeavesTheTextOnTheClipboardWithEitherMethod) {
  with_settings([](AppSettings& s) {
    s.auto_copy_to_clipboard = true;
    s.smart_continuation_casing = false;
  });
  for (const char* method : {"clipboard", "type_keys"}) {
    fake::external_clipboard_write(text_clip("old"));
    ASSERT_TRUE(inject_text("kept", method, false));
    EXPECT_EQ(fake::fake_clipboard(), text_clip("kept")) << method;
  }
}

TEST_F(Injection, FailuresAreReportedAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    std::string error;
  };
  const std::vector<Case> table = {
      {"no window", [] { fake::set_foreground_window(std::nullopt); }, "NoFocusedWindow"},
      {"pid 0", [] { fake::set_foreground_window(platform::ForegroundWindow{7, 0}); }, "NoFocusedWindow"},
      {"elevated", [] { fake::set_process_elevation(platform::Elevation::Elevated); }, "ElevatedWindow"},
      {"access denied", [] { fake::set_process_elevation(platform::Elevation::AccessDenied); }, "ElevatedWindow"},
      {"clipboard", [] { fake::fail_clipboard_writes("Failed to open clipboard for writing"); },
       "ClipboardError(\"Failed to open clipboard for writing\")"},
      {"ctrl+v", [] { fake::script_inserted_counts({11, 1}); },
       "SendInputFailed(\"SendInput sent 1 of 4 events for Ctrl+V\")"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.arrange();
    const auto result = inject_text("text", std::nullopt, true);
    ASSERT_FALSE(result);
    EXPECT_EQ(fmt_inject_error(result.error()), c.error);
    EXPECT_FALSE(last_injection_slot().lock().value()->has_value());
  }
  SetUp();
  fake::script_inserted_counts({11, 0});
  const auto typed = inject_text("ab", "type_keys", false);
  ASSERT_FALSE(typed);
  EXPECT_EQ(fmt_inject_error(typed.error()), "SendInputFailed(\"SendInput sent 0 of 4 unicode keystrokes\")");
}

TEST_F(Injection, ElevatedTargetIsFineFromAnElevatedProcessAndOwnWindowsAreTargets) {
  fake::set_process_elevation(platform::Elevation::Elevated);
  fake::set_this_process_elevated(true);
  EXPECT_TRUE(check_injection_target());
  fake::set_this_process_elevated(false);
  fake::set_process_elevation(platform::Elevation::QueryFailed);
  fake::set_foreground_window(platform::ForegroundWindow{9, 4242});
  LogCapture logs;
  EXPECT_EQ(check_injection_target(), 9u);
  EXPECT_TRUE(logs.contains_text("Focused window belongs to Kavel; proceeding with injection"));
}

TEST_F(Injection, UndoRemovesEachTypedCharacterOnceAndPastesWithCtrlZ) {
  struct Case {
    const char* text;
    const char* method;
    std::size_t backspaces;
    std::size_t ctrl_z;
  };
  const std::vector<Case> table = {
      {"ab 👍🏽", "type_keys", 5, 0},  // "👍🏽" is two scalar values but one character
      {"e\u0301\r\n", "type_keys", 3, 0},
      {"pasted", "clipboard", 0, 1},
  };
  with_settings([](AppSettings& s) { s.smart_continuation_casing = false; });
  for (const Case& c : table) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(inject_text(c.text, c.method, true));
    fake::reset_keyboard();
    ASSERT_TRUE(undo_last_injection());
    EXPECT_EQ(fake::count_key_events(0x08), c.backspaces);
    EXPECT_EQ(fake::count_key_events('Z'), c.ctrl_z);
  }
  std::string long_text(600, 'x');
  ASSERT_TRUE(inject_text(long_text, "type_keys", false));
  fake::reset_keyboard();
  ASSERT_TRUE(undo_last_injection());
  EXPECT_EQ(fake::count_key_events(0x08), 600u);

  fake::reset_keyboard();
  LogCapture logs;
  ASSERT_TRUE(undo_last_injection());  // nothing recorded any more
  EXPECT_EQ(fake::count_key_events('Z'), 1u);
  EXPECT_TRUE(logs.contains_text("No recorded prior injection; sending Ctrl+Z as default undo"));
}

TEST_F(Injection, RecordKeepsTheFiguresOfTheInsertedText) {
  record_last_injection(9, InjectionMethod::Clipboard, "Done!  \r");
  auto record = **last_injection_slot().lock();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->char_count, 9u);
  EXPECT_TRUE(record->ends_with_terminator);
  EXPECT_FALSE(record->ends_with_whitespace) << "a carriage return does not count";
}

}  // namespace
