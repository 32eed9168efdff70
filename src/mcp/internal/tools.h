#pragma once
// The five read-only tools that agents call over MCP. Every MCP object is a nlohmann::json,
// whose objects list their members sorted by key, as the protocol's replies are written.
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "history/history.h"

namespace kavel {

// The tool descriptions for "tools/list", in their fixed order.
nlohmann::json mcp_tool_list();

// Runs one tool for "tools/call" and returns the whole JSON-RPC reply: a result with one text
// item, or the -32601 error for an unknown tool. Sees the history as it is on disk (parsed again
// only after the file changed) and the settings as they are.
nlohmann::json call_mcp_tool(std::string_view name, const nlohmann::json& arguments, const nlohmann::json& id);

// The same reply as call_mcp_tool, as its compact text (mcp_json_text), written without building
// the reply as a JSON value first.
std::string mcp_tool_reply_text(std::string_view name, const nlohmann::json& arguments, const nlohmann::json& id);

// JSON-RPC reply values shared with the method dispatcher.
nlohmann::json jsonrpc_result(const nlohmann::json& id, nlohmann::json result);
nlohmann::json jsonrpc_error(const nlohmann::json& id, int code, std::string_view message);

// Compact text of an MCP value (members sorted by key at every depth).
std::string mcp_json_text(const nlohmann::json& value);

}  // namespace kavel
