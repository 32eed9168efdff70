#include "power/power.h"
#include "power/internal/events.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "dictation/dictation.h"
#include "hotkey/hotkey.h"
#include "platform/shell.h"
#include "platform/system.h"
#include "settings/settings.h"
#include "transcribe/transcribe.h"

namespace kavel {
namespace {

// Resumes are reported once by the login manager; the Windows code of the automatic resume
// that accompanies every wake-up is kept as the event type.
constexpr int kResumeEventType = 18;

// The shortcut text, copied under the settings lock; none when the state is missing or poisoned.
std::optional<std::string> current_hotkey() {
  SettingsState* state = find_settings_state();
  if (state == nullptr) return std::nullopt;
  auto guard = state->settings.lock();
  if (!guard) return std::nullopt;
  return (**guard).hotkey;
}

void handle_suspend() {
  log_info(kPowerLogTarget, "Windows power broadcast: PBT_APMSUSPEND (entering sleep/hibernate)");
  log_info(kPowerLogTarget, "Handling system suspend: stopping recording, purging model from memory");
  end_dictation_session();
  unload_whisper_model();
}

void handle_resume() {
  log_info(kPowerLogTarget, "Windows power broadcast: PBT_APMRESUME (waking from sleep/lock)",
           {{"event_type", std::to_string(kResumeEventType)}});
  log_info(kPowerLogTarget, "Handling system resume: re-registering shortcuts and refreshing device state");
  // The lock is released before registering: registration runs on the main thread, whose
  // shortcut handler takes the settings lock, so holding it here could deadlock the two.
  if (auto hotkey = current_hotkey()) {
    log_info(kPowerLogTarget, "Re-registering hotkey upon system wake", {{"hotkey", *hotkey}});
    (void)register_primary_hotkey(*hotkey);
  }
}

}  // namespace

void run_power_monitor() {
  auto watched = platform::watch_power_events(
      [] { log_info(kPowerLogTarget, "Power monitoring message window initialized successfully"); },
      handle_power_event);
  if (!watched) {
    log_warn(kPowerLogTarget, "Could not create message window for power monitoring; fallback active",
             {{"error", watched.error()}});
  }
}

void handle_power_event(platform::PowerEvent event) {
  std::string_view state;
  switch (event) {
    case platform::PowerEvent::Suspend:
      handle_suspend();
      state = "suspend";
      break;
    case platform::PowerEvent::Resume:
      handle_resume();
      state = "resume";
      break;
  }
  platform::empty_process_working_set();
  (void)emit_system_power_state(state);
}

std::expected<void, std::string> emit_system_power_state(std::string_view state) {
  return platform::emit_event("system-power-state", nlohmann::json(state).dump());
}

}  // namespace kavel
