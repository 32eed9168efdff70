#include "lib/neighbours.h"

#include <fmt/format.h>

namespace kavel {

void register_shared_states() {}
std::optional<std::string> default_input_device_name() { return std::nullopt; }
bool audio_state_registered() { return false; }

std::expected<void, std::string> ensure_warm_stream(const std::optional<std::string>&, bool) {
  return std::unexpected(std::string("audio capture is not available in this build"));
}

void keyboard_hook_thread() {}

std::expected<void, std::string> start_mcp_server(std::uint16_t) {
  return std::unexpected(std::string("the MCP server is not available in this build"));
}

}  // namespace kavel
