#pragma once
// The set-up hook: run once on the main thread when the shell's event loop is ready and both
// windows exist (hidden). It wires the long-lived parts together in a fixed order and always
// succeeds: a failing step is logged and the next one runs.
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace kavel {

// Now: every step before the hook returns. WhenIdle: the settings window is set up (and shown)
// first; the steps after it, which change nothing it shows, run in order as main-thread tasks of
// their own once the loop is idle, so its first frame does not wait for them.
enum class RestOfSetup { Now, WhenIdle };

// `args`: the process arguments, the program path first.
std::expected<void, std::string> setup_app(std::span<const std::string> args, RestOfSetup rest = RestOfSetup::Now);

// Whether one argument is exactly "--autostart".
bool started_at_login(std::span<const std::string> args);

// The settings window stays hidden only for a launch at login after onboarding was finished.
bool show_settings_at_start(std::span<const std::string> args, bool onboarding_completed);

// The arguments whose first eight bytes are "kavel://", in order.
std::vector<std::string> deep_link_arguments(std::span<const std::string> args);

}  // namespace kavel
