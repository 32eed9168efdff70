#pragma once
// Stand-ins for the services of the modules that are not linked into the shell yet (capture,
// sign-in). Each keeps the name
// and the contract of the operation it stands for and is dropped when the owning module arrives:
// the set-up hook then includes that module's header instead. Until then each reports honestly
// that the service is missing, so the set-up hook's log says what did not start.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kavel {

// Registers the capture state (AudioState) and the sign-in state (AuthState), in that order.
void register_shared_states();
// The system's default input device's display name, when there is one.
std::optional<std::string> default_input_device_name();
// Whether the managed states are registered with the application.
bool auth_state_registered();
bool audio_state_registered();
std::expected<void, std::string> ensure_warm_stream(const std::optional<std::string>& device, bool auto_stop);
void keyboard_hook_thread();
std::expected<nlohmann::json, std::string> handle_auth_deep_link(std::string_view link);
void restore_session();

}  // namespace kavel
