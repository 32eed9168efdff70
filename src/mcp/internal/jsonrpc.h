#pragma once
// One JSON-RPC message of the MCP endpoint to its reply. The server keeps no session state:
// every method works in any order, "initialize" included.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kavel {

// The reply to `method` (compared byte for byte) with its params and id; never fails.
nlohmann::json handle_mcp_jsonrpc(std::string_view method, const nlohmann::json& params, const nlohmann::json& id);

// The same reply as its compact text (mcp_json_text of handle_mcp_jsonrpc's), the way the
// endpoint sends it.
std::string handle_mcp_jsonrpc_text(std::string_view method, const nlohmann::json& params, const nlohmann::json& id);

// Parses a request body: one JSON value with valid UTF-8 strings, nested fewer than 128 levels,
// of at most 10,000 values (arrays, objects and the values inside them), white space allowed after
// it, no byte-order mark before it and no NUL byte anywhere. None on any fault.
std::optional<nlohmann::json> parse_mcp_message(std::string_view body);

}  // namespace kavel
