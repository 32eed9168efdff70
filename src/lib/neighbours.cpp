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

// No tray in this build: nothing to build, nothing failed.
std::expected<void, std::string> create_tray() { return {}; }

std::expected<void, std::string> register_primary_hotkey(std::string_view hotkey) {
  return std::unexpected(fmt::format("global shortcuts are not available in this build ({})", hotkey));
}

void keyboard_hook_thread() {}
void run_power_monitor() {}

std::expected<void, std::string> register_url_scheme(std::string_view) { return {}; }

std::expected<nlohmann::json, std::string> handle_auth_deep_link(std::string_view) {
  return std::unexpected(std::string("sign-in is not available in this build"));
}

void restore_session() {}

std::expected<void, std::string> start_mcp_server(std::uint16_t) {
  return std::unexpected(std::string("the MCP server is not available in this build"));
}

}  // namespace kavel
