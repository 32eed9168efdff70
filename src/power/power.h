#pragma once
// The power monitor: before the machine sleeps it ends a running dictation and unloads the
// speech model; after it wakes it registers the primary shortcut again. Both times it gives
// memory back to the system and tells the front end through "system-power-state".
#include <expected>
#include <string>
#include <string_view>

#include "platform/power.h"

namespace kavel {

inline constexpr std::string_view kPowerLogTarget = "kavel_lib::power";

// The body of the thread "kavel-power-monitor": watches the system's sleep and wake
// notifications until watching ends (in practice, process exit).
void run_power_monitor();

// The handling of one notification, on the monitor's thread.
void handle_power_event(platform::PowerEvent event);

// Sends "system-power-state" with the JSON string "suspend" or "resume" to every window.
std::expected<void, std::string> emit_system_power_state(std::string_view state);

}  // namespace kavel
