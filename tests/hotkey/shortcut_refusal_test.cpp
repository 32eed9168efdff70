// The combinations Kavel refuses for its own shortcuts: keys that type or edit in every program,
// and a combination another of its shortcuts holds; check_shortcut, and the refusals of
// update_hotkey and update_transform_hotkey (which keep what is stored).
#include <gtest/gtest.h>

#include "hotkey/internal/shortcut_refusal.h"
#include "hotkey_fixture.h"

namespace kavel {
namespace {

using test::shortcut;
namespace fake = platform::fake;

class Refusal : public test::HotkeyFixture {
 protected:
  static AppSettings own_shortcuts() {
    AppSettings s = default_settings();
    s.hotkey = "Ctrl+Alt+Space";
    s.transform_hotkey = "Ctrl+Alt+T";
    CleanupProfile email;
    email.id = "email";
    email.name = "Email";
    email.hotkey = "Ctrl+Alt+E";
    s.cleanup_profiles = {email};
    return s;
  }
};

TEST_F(Refusal, TypingAndEditingKeysAndTakenCombinationsAreRefusedWithTheirReason) {
  constexpr const char* kNoModifier =
      "A shortcut without Ctrl, Alt or Super would take keys you type in every program; add one of them.";
  struct Case {
    const char* text;
    const char* role;
    const char* reason;  // "" : allowed
  };
  const Case cases[] = {
      {"A", "primary", kNoModifier},
      {"space", "primary", kNoModifier},
      {"Enter", "transform", kNoModifier},
      {"A+B", "primary", kNoModifier},
      {"Shift+A", "primary", "Shift+A types text in every program; use Ctrl, Alt or Super with it."},
      {" shift + 1 ", "primary", "shift + 1 types text in every program; use Ctrl, Alt or Super with it."},
      {"Ctrl+C", "primary", "Ctrl+C is Copy in every program; choose another combination."},
      {"control+v", "transform", "control+v is Paste in every program; choose another combination."},
      {"Super+Z", "primary", "Super+Z is Undo in every program; choose another combination."},
      {"Ctrl+Tab", "primary", "Ctrl+Tab is Next tab in every program; choose another combination."},
      {"Super+Tab", "primary", "Super+Tab is Switch windows in every program; choose another combination."},
      {"Alt+Tab", "primary", "Alt+Tab is Switch windows in every program; choose another combination."},
      {"Alt+F4", "profile:new", "Alt+F4 is Close window in every program; choose another combination."},
      {"Alt+Ctrl+T", "primary", "Alt+Ctrl+T is already the transform shortcut."},
      {"ctrl+alt+space", "transform", "ctrl+alt+space is already the dictation shortcut."},
      {"Ctrl+Alt+E", "profile:new", "Ctrl+Alt+E is already the shortcut of the profile Email."},
      // Allowed: modifiers alone, function keys, Caps Lock, combinations nobody needs, and the
      // shortcut a role already holds itself.
      {"Ctrl+Super", "primary", ""},
      {"Shift+Super", "primary", ""},
      {"F9", "primary", ""},
      {"Shift+F9", "primary", ""},
      {"CapsLock", "primary", ""},
      {"Ctrl+Shift+C", "primary", ""},
      {"Alt+C", "primary", ""},
      {"Ctrl+Alt+Space", "primary", ""},
      {"Ctrl+Alt+E", "profile:email", ""},
      // Not a shortcut at all: validating it is the caller's rule.
      {"Ctrl+Home", "primary", ""},
  };
  const AppSettings settings = own_shortcuts();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(shortcut_refusal(settings, c.text, c.role).value_or(""), c.reason);
  }
}

TEST_F(Refusal, CheckShortcutAnswersTheReasonOrNullAndChangesNothing) {
  **state_.settings.lock() = own_shortcuts();
  struct Case {
    const char* text;
    const char* role;
    nlohmann::ordered_json reply;
  };
  const Case cases[] = {
      {"Ctrl+Alt+T", "profile:email", "Ctrl+Alt+T is already the transform shortcut."},
      {"Ctrl+Home", "primary", "Unrecognized key 'Home' in shortcut 'Ctrl+Home'"},
      {"Ctrl+Alt+K", "primary", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto reply = call_named(hotkey_commands(), "check_shortcut", {{"shortcut", c.text}, {"role", c.role}});
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(*reply, c.reply);
  }
  EXPECT_FALSE(saved());
  EXPECT_TRUE(fake::registered_shortcuts().empty());
}

TEST_F(Refusal, UpdateHotkeyRefusesANewCombinationButKeepsTheStoredOne) {
  **state_.settings.lock() = own_shortcuts();
  ASSERT_TRUE(register_primary_hotkey("Ctrl+Alt+Space"));
  for (const char* refused : {"C", "Ctrl+C", "Ctrl+Alt+T"}) {
    SCOPED_TRACE(refused);
    auto reply = call_named(hotkey_commands(), "update_hotkey", {{"newHotkey", refused}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), shortcut_refusal(own_shortcuts(), refused, "primary"));
  }
  EXPECT_EQ(current().hotkey, "Ctrl+Alt+Space");
  EXPECT_EQ(fake::registered_shortcuts(), std::vector{shortcut("Ctrl+Alt+Space")});
  EXPECT_FALSE(saved());

  // A settings file from before these rules loads and re-applies as it is.
  (**state_.settings.lock()).hotkey = "A";
  EXPECT_TRUE(call_named(hotkey_commands(), "update_hotkey", {{"newHotkey", "a"}})->is_null());
}

TEST_F(Refusal, UpdateTransformHotkeyRefusesANewCombinationButKeepsTheStoredOne) {
  **state_.settings.lock() = own_shortcuts();
  auto reply = call_named(hotkey_commands(), "update_transform_hotkey", {{"hotkey", "Ctrl+V"}});
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "Ctrl+V is Paste in every program; choose another combination.");
  EXPECT_EQ(current().transform_hotkey, "Ctrl+Alt+T");
  EXPECT_FALSE(saved());

  (**state_.settings.lock()).transform_hotkey = "Shift+T";
  for (const char* kept : {"shift+t", "not a shortcut"}) {
    SCOPED_TRACE(kept);
    EXPECT_TRUE(call_named(hotkey_commands(), "update_transform_hotkey", {{"hotkey", kept}})->is_null());
    EXPECT_EQ(saved()->transform_hotkey, kept);
  }
}

}  // namespace
}  // namespace kavel
