#pragma once
// One sleep or wake notification, handled on the monitor's thread, and what it tells the windows.
#include <expected>
#include <string>
#include <string_view>

#include "platform/power.h"

namespace kavel {

inline constexpr std::string_view kPowerLogTarget = "kavel_lib::power";

// The handling of one notification, on the monitor's thread.
void handle_power_event(platform::PowerEvent event);

// Sends "system-power-state" with the JSON string "suspend" or "resume" to every window.
std::expected<void, std::string> emit_system_power_state(std::string_view state);

}  // namespace kavel
