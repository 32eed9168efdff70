#pragma once
// Moving a running server to another port, for the port command.
#include <cstdint>
#include <expected>
#include <string>

namespace kavel {

// Binds `port` while the registered server keeps serving; once bound, a new serving thread takes
// over there and the old listener is closed. When the bind or the thread fails, the old server
// runs on as before and the error is returned (the texts of start_mcp_server). Does nothing when no
// server is registered or it already listens on `port`.
std::expected<void, std::string> move_mcp_server(std::uint16_t port);

}  // namespace kavel
