#include "lib/neighbours.h"

#include <fmt/format.h>

namespace kavel {

void register_shared_states() {}
std::optional<std::string> default_input_device_name() { return std::nullopt; }
bool auth_state_registered() { return false; }
bool audio_state_registered() { return false; }

std::expected<void, std::string> ensure_warm_stream(const std::optional<std::string>&, bool) {
  return std::unexpected(std::string("audio capture is not available in this build"));
}

void keyboard_hook_thread() {}

std::expected<nlohmann::json, std::string> handle_auth_deep_link(std::string_view) {
  return std::unexpected(std::string("sign-in is not available in this build"));
}

void restore_session() {}

}  // namespace kavel
