#pragma once
// One HTTP request of the MCP endpoint to its reply, apart from any server library: the two open
// probes, the Host and Origin checks, the bearer token, then one JSON-RPC message per request. The server
// takes the two steps apart: admit_mcp_request sees only the target and headers, so that a
// request is refused before any of its body is read.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavel {

using McpHeaders = std::vector<std::pair<std::string, std::string>>;  // in the order received

struct McpHttpRequest {
  std::string target;  // as sent: path and any query
  McpHeaders headers;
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

// The reply when the target and headers settle the request (a probe, a foreign host or origin, no
// valid token); none when its body is to be read and answered with answer_mcp_message.
std::optional<McpHttpReply> admit_mcp_request(std::string_view target, const McpHeaders& headers, std::uint16_t port);

// The reply to an admitted request's body.
McpHttpReply answer_mcp_message(std::string_view body);

}  // namespace kavel
