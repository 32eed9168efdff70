#include "mcp/internal/jsonrpc.h"

#include <fmt/format.h>

#include "mcp/internal/tools.h"

namespace kavel {
namespace {

using json = nlohmann::json;

// Deeper messages are refused outright: the parser itself has no limit.
constexpr int kMaxNestingDepth = 127;

json initialize_result() {
  return {{"capabilities", {{"tools", {{"listChanged", false}}}}},
          {"protocolVersion", "2024-11-05"},
          {"serverInfo", {{"name", "kavel-desktop-mcp"}, {"version", "0.2.0"}}}};
}

json tools_call(const json& params, const json& id) {
  std::string name;
  json arguments = json::object();
  if (params.is_object()) {
    if (const auto found = params.find("name"); found != params.end() && found->is_string()) {
      name = found->get<std::string>();
    }
    if (const auto found = params.find("arguments"); found != params.end()) arguments = *found;
  }
  return call_mcp_tool(name, arguments, id);
}

}  // namespace

json handle_mcp_jsonrpc(std::string_view method, const json& params, const json& id) {
  if (method == "ping" || method == "notifications/initialized") return jsonrpc_result(id, json::object());
  if (method == "initialize") return jsonrpc_result(id, initialize_result());
  if (method == "tools/list") return jsonrpc_result(id, {{"tools", mcp_tool_list()}});
  if (method == "tools/call") return tools_call(params, id);
  return jsonrpc_error(id, -32601, fmt::format("Method not found: {}", method));
}

std::optional<json> parse_mcp_message(std::string_view body) {
  bool too_deep = false;
  const json::parser_callback_t depth_guard = [&too_deep](int depth, json::parse_event_t event, json&) {
    if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
        depth >= kMaxNestingDepth) {
      too_deep = true;
      return false;  // dropped, so a deep document is never built
    }
    return !too_deep;
  };
  json parsed = json::parse(body.begin(), body.end(), depth_guard, false);
  if (too_deep || parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace kavel
