#pragma once
// One HTTP request of the MCP endpoint to its reply, apart from any server library: the two open
// probes, the Origin check, the bearer token, then one JSON-RPC message per request.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavel {

struct McpHttpRequest {
  std::string target;  // as sent: path and any query
  std::vector<std::pair<std::string, std::string>> headers;  // in the order received
  std::string body;
};

struct McpHttpReply {
  int status = 200;
  std::optional<std::string> content_type;  // "application/json" whenever there is a body
  std::string body;
};

// `port` is the one the server is bound to: a browser page may only reach the endpoint from the
// endpoint's own origin, which is what keeps a rebound DNS name from reading the history.
McpHttpReply handle_mcp_request(const McpHttpRequest& request, std::uint16_t port);

// Compares a presented token with the expected one in time that depends only on their lengths.
bool mcp_token_matches(std::string_view presented, std::string_view expected);

}  // namespace kavel
