#include "lib/neighbours.h"

#include <fmt/format.h>

#include "audio/state.h"
#include "hotkey/hotkey.h"

namespace kavel {

void register_shared_states() {
  register_audio_state();
  set_session_end_action(end_dictation_session);
}

void keyboard_hook_thread() {}

std::expected<void, std::string> start_mcp_server(std::uint16_t) {
  return std::unexpected(std::string("the MCP server is not available in this build"));
}

}  // namespace kavel
