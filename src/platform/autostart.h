#pragma once
// Launch at login: a registration that starts the running executable with the one argument
// "--autostart" when the user logs in.
#include <expected>
#include <string>

namespace kavel::platform {

// Registers (or re-registers, pointing at the current executable) the program.
std::expected<void, std::string> enable_launch_at_login();

// Removes the registration; succeeds when there was none.
std::expected<void, std::string> disable_launch_at_login();

// Whether the registration exists.
std::expected<bool, std::string> is_launch_at_login_enabled();

}  // namespace kavel::platform
