#include "power/internal/events.h"
#include "power/power.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "dictation/internal/session_flags.h"
#include "core/log.h"
#include "hotkey/hotkey.h"
#include "hotkey/internal/registration.h"
#include "platform/fake/control.h"
#include "settings/settings.h"
#include "support/events.h"

namespace kavel {
namespace {

namespace fake = platform::fake;
using platform::PowerEvent;
using namespace std::chrono_literals;

class PowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::reset_all();
    state_ = &register_settings_state(default_settings());
    state_->settings.clear_poison();
    (**state_->settings.lock()).hotkey = "Ctrl+Shift+D";
    forget_registered_shortcuts();
  }
  void TearDown() override {
    forget_registered_shortcuts();
    state_->settings.clear_poison();
    fake::reset_all();
  }

  std::vector<LogRecord> lines(const std::string& message) {
    std::vector<LogRecord> found;
    for (const auto& record : capture_.records()) {
      if (record.message == message) found.push_back(record);
    }
    return found;
  }

  // The primary shortcuts registered, as their log lines tell.
  std::vector<std::string> registered() {
    std::vector<std::string> shortcuts;
    for (const auto& record : lines("Registered primary shortcut with the global shortcut service")) {
      shortcuts.push_back(*record.field("shortcut"));
    }
    return shortcuts;
  }

  static std::vector<std::string> power_events() { return test_support::event_payloads("system-power-state"); }

  SettingsState* state_ = nullptr;
  LogCapture capture_;
};

TEST_F(PowerTest, TheMonitorWatchesAndHandsEachNotificationOn) {
  std::thread monitor(run_power_monitor);
  ASSERT_TRUE(fake::wait_for_power_watch());
  EXPECT_EQ(lines("Power monitoring message window initialized successfully").size(), 1u);
  ASSERT_TRUE(fake::deliver_power_event(PowerEvent::Suspend));
  ASSERT_TRUE(fake::deliver_power_event(PowerEvent::Resume));
  fake::stop_power_watch();
  monitor.join();
  EXPECT_EQ(power_events(), (std::vector<std::string>{"\"suspend\"", "\"resume\""}));
}

TEST_F(PowerTest, AMonitorThatCannotWatchSaysSoAndEnds) {
  fake::fail_power_watch("no system bus");
  run_power_monitor();
  auto warned = lines("Could not create message window for power monitoring; fallback active");
  ASSERT_EQ(warned.size(), 1u);
  EXPECT_EQ(warned[0].level, LogLevel::Warn);
  EXPECT_TRUE(lines("Power monitoring message window initialized successfully").empty());
}

TEST_F(PowerTest, SuspendEndsTheSessionTrimsMemoryAndTellsTheFrontEnd) {
  kavel::DICTATION_ACTIVE.store(true);
  handle_power_event(PowerEvent::Suspend);
  EXPECT_EQ(lines("Windows power broadcast: PBT_APMSUSPEND (entering sleep/hibernate)").size(), 1u);
  EXPECT_EQ(lines("Handling system suspend: stopping recording, purging model from memory").size(), 1u);
  EXPECT_EQ(lines("Ending dictation session").size(), 1u);
  EXPECT_FALSE(kavel::DICTATION_ACTIVE.load());
  EXPECT_TRUE(registered().empty());
  EXPECT_EQ(fake::empty_working_set_count(), 1u);
  EXPECT_EQ(power_events(), std::vector<std::string>{"\"suspend\""});
}

TEST_F(PowerTest, EveryResumeRegistersThePrimaryShortcutAgain) {
  handle_power_event(PowerEvent::Resume);
  handle_power_event(PowerEvent::Resume);
  EXPECT_EQ(registered(), (std::vector<std::string>{"Ctrl+Shift+D", "Ctrl+Shift+D"}));
  auto woke = lines("Windows power broadcast: PBT_APMRESUME (waking from sleep/lock)");
  ASSERT_EQ(woke.size(), 2u);
  EXPECT_EQ(woke[0].field("event_type"), "18");
  auto again = lines("Re-registering hotkey upon system wake");
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].field("hotkey"), "Ctrl+Shift+D");
  EXPECT_EQ(power_events(), (std::vector<std::string>{"\"resume\"", "\"resume\""}));
}

// Registration happens on the main thread, whose shortcut handler takes the settings lock: the
// registration here plays that handler and must find the lock free.
TEST_F(PowerTest, ResumeRegistersWithoutHoldingTheSettingsLock) {
  bool lock_was_free = false;
  fake::set_shortcut_registration_listener([&](const platform::Shortcut&) {
    auto taken = std::make_shared<std::promise<void>>();
    auto handler_done = taken->get_future();
    std::thread([state = state_, taken] {
      auto guard = state->settings.lock();
      taken->set_value();
    }).detach();
    lock_was_free = handler_done.wait_for(10s) == std::future_status::ready;
  });
  handle_power_event(PowerEvent::Resume);
  EXPECT_TRUE(lock_was_free);
}

TEST_F(PowerTest, APoisonedSettingsLockSkipsTheRegistrationButNotTheEvent) {
  try {
    auto guard = state_->settings.lock();
    throw std::runtime_error("a holder failed");
  } catch (const std::runtime_error&) {
  }
  handle_power_event(PowerEvent::Resume);
  EXPECT_TRUE(registered().empty());
  EXPECT_TRUE(lines("Re-registering hotkey upon system wake").empty());
  EXPECT_EQ(lines("Handling system resume: re-registering shortcuts and refreshing device state").size(), 1u);
  EXPECT_EQ(fake::empty_working_set_count(), 1u);
  EXPECT_EQ(power_events(), std::vector<std::string>{"\"resume\""});
}

TEST_F(PowerTest, AFailedEmitChangesNothing) {
  fake::set_emit_failure("no windows");
  handle_power_event(PowerEvent::Resume);
  EXPECT_EQ(registered().size(), 1u);
  EXPECT_FALSE(emit_system_power_state("suspend"));
}

}  // namespace
}  // namespace kavel
