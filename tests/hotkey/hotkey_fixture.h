#pragma once
// The shortcut tests' set-up: the fake platform, the process-wide settings the handler reads,
// a clean shortcut registry and idle session flags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fmt/format.h>

#include "audio/internal/state.h"
#include "core/log.h"
#include "hotkey/hotkey.h"
#include "hotkey/internal/key_hook.h"
#include "hotkey/internal/registration.h"
#include "dictation/internal/session.h"
#include "platform/fake/control.h"
#include "profiles/profiles.h"
#include "settings/settings_fixture.h"
#include "support/events.h"
#include "support/eventually.h"
#include "dictation/internal/selection_transform.h"

namespace kavel::test {

namespace fake = platform::fake;

inline platform::Shortcut shortcut(const char* text) { return *platform::parse_shortcut(text); }

class HotkeyFixture : public SettingsFixture {
 protected:
  void SetUp() override {
    SettingsFixture::SetUp();
    forget_registered_shortcuts();
    init_hook_app_handle();
    fake::add_window("overlay");
    global_ = &register_settings_state(default_settings());
    global_->settings.clear_poison();
    **global_->settings.lock() = default_settings();
    DICTATION_ACTIVE.store(false);
    HOLD_SESSION.store(false);
    MEDIA_PAUSED.store(false);
    COMBO_LATCH.store(false);
    clear_profile_override();
    (void)take_pending_selection_transform(DICTATION_SESSION_SERIAL.load());
  }
  void TearDown() override {
    forget_registered_shortcuts();
    SettingsFixture::TearDown();
  }

  static std::optional<std::string> profile_override() { return **profile_override_slot().read(); }

  template <class Change>
  void change_global(Change change) {
    change(**global_->settings.lock());
  }

  // The shortcut service reporting a press or a release of the shortcut written `text`.
  static void press(const char* text) { service(text, platform::ShortcutState::Pressed); }
  static void release(const char* text) { service(text, platform::ShortcutState::Released); }
  static void service(const char* text, platform::ShortcutState state) {
    handle_session_event(ServiceShortcutEvent{shortcut(text), state});
  }

  // "dictation-state" payloads sent so far.
  static std::vector<std::string> states() { return test_support::event_payloads("dictation-state"); }
  static std::size_t media_keys() { return fake::count_key_events(0xB3); }

  SettingsState* global_ = nullptr;
};

}  // namespace kavel::test
