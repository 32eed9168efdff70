#pragma once
// The system's sleep and wake notifications.
#include <expected>
#include <functional>
#include <string>

namespace kavel::platform {

enum class PowerEvent { Suspend, Resume };

// Watches for the machine going to sleep and waking up, on the calling thread: `on_watching`
// runs once the watch is in place, then `on_event` for each notification, both on this thread.
// Returns when the watch ends; fails at once when it cannot be set up.
std::expected<void, std::string> watch_power_events(std::function<void()> on_watching,
                                                    std::function<void(PowerEvent)> on_event);

}  // namespace kavel::platform
