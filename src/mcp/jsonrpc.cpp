#include "mcp/internal/jsonrpc.h"

#include <fmt/format.h>

#include "mcp/internal/tools.h"

namespace kavel {
namespace {

using json = nlohmann::json;

// Deeper messages are refused outright: the parser itself has no limit.
constexpr int kMaxNestingDepth = 127;
// A parsed value takes tens of bytes however short its text ("0,"), so a message of many values
// is refused as it is read, before it is built: no request of the protocol comes near this.
constexpr std::size_t kMaxMessageValues = 10000;

json initialize_result() {
  return {{"capabilities", {{"tools", {{"listChanged", false}}}}},
          {"protocolVersion", "2024-11-05"},
          {"serverInfo", {{"name", "kavel-desktop-mcp"}, {"version", "0.2.0"}}}};
}

struct ToolCall {
  std::string name;
  json arguments = json::object();
};

ToolCall tool_call_of(const json& params) {
  ToolCall call;
  if (params.is_object()) {
    if (const auto found = params.find("name"); found != params.end() && found->is_string()) {
      call.name = found->get<std::string>();
    }
    if (const auto found = params.find("arguments"); found != params.end()) call.arguments = *found;
  }
  return call;
}

json tools_call(const json& params, const json& id) {
  const ToolCall call = tool_call_of(params);
  return call_mcp_tool(call.name, call.arguments, id);
}

}  // namespace

json handle_mcp_jsonrpc(std::string_view method, const json& params, const json& id) {
  if (method == "ping" || method == "notifications/initialized") return jsonrpc_result(id, json::object());
  if (method == "initialize") return jsonrpc_result(id, initialize_result());
  if (method == "tools/list") return jsonrpc_result(id, {{"tools", mcp_tool_list()}});
  if (method == "tools/call") return tools_call(params, id);
  return jsonrpc_error(id, -32601, fmt::format("Method not found: {}", method));
}

std::string handle_mcp_jsonrpc_text(std::string_view method, const json& params, const json& id) {
  if (method == "tools/call") {
    const ToolCall call = tool_call_of(params);
    return mcp_tool_reply_text(call.name, call.arguments, id);
  }
  return mcp_json_text(handle_mcp_jsonrpc(method, params, id));
}

std::optional<json> parse_mcp_message(std::string_view body) {
  // The parser would pass over a byte-order mark before the value and stop at a NUL byte as if the
  // text ended there; neither belongs in a message (JSON text carries no raw NUL, even in a string).
  if (body.starts_with("\xEF\xBB\xBF") || body.find('\0') != std::string_view::npos) return std::nullopt;
  bool too_large = false;
  std::size_t values = 0;
  const json::parser_callback_t guard = [&](int depth, json::parse_event_t event, json&) {
    using enum json::parse_event_t;
    const bool opens = event == object_start || event == array_start;
    if ((opens && depth >= kMaxNestingDepth) || ((opens || event == value) && ++values > kMaxMessageValues)) {
      too_large = true;
    }
    return !too_large;  // from then on every value is dropped, so the document is never built
  };
  json parsed = json::parse(body.begin(), body.end(), guard, false);
  if (too_large || parsed.is_discarded()) return std::nullopt;
  return parsed;
}

}  // namespace kavel
