#pragma once
// Test seam of the server lifecycle.

namespace kavel {

// Closes the registered server's listener as a failure would, leaving its registration alone.
void close_mcp_listener_behind_registration();

}  // namespace kavel
