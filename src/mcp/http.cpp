#include "mcp/internal/http.h"

#include <nlohmann/json.hpp>

#include "core/crypto.h"
#include "core/strings.h"
#include "core/unicode.h"
#include "mcp/internal/jsonrpc.h"
#include "mcp/internal/token.h"
#include "mcp/internal/tools.h"

namespace kavel {
namespace {

using json = nlohmann::json;

constexpr std::string_view kJson = "application/json";
constexpr std::string_view kBearer = "Bearer ";

McpHttpReply json_reply(int status, const json& body) { return {status, std::string(kJson), mcp_json_text(body)}; }

json unauthorized_body() {
  return {{"error", {{"code", -32000}, {"message", "Unauthorized: Missing or invalid Authorization Bearer token"}}},
          {"jsonrpc", "2.0"}};
}

// A Host that names this machine's loopback interface at the server's port. A page whose DNS name
// was rebound to 127.0.0.1 still sends its own name here, so the name is what gives it away; the
// port may be left out only when it is the default one.
bool host_allowed(std::string_view host, std::uint16_t port) {
  std::string_view name = host;
  std::string_view given_port = "80";
  if (const auto colon = host.rfind(':'); colon != std::string_view::npos && !host.ends_with(']')) {
    name = host.substr(0, colon);
    given_port = host.substr(colon + 1);
  }
  if (given_port != std::to_string(port)) return false;
  return name == "127.0.0.1" || name == "[::1]" || equals_ignoring_ascii_case(name, "localhost");
}

// An Origin is this endpoint's own: plain HTTP at a Host that host_allowed accepts, so that the
// loopback spellings are the same for both.
bool origin_allowed(const McpHeaders& headers, std::uint16_t port) {
  constexpr std::string_view kScheme = "http://";
  for (const auto& [name, value] : headers) {
    if (!equals_ignoring_ascii_case(name, "origin")) continue;
    if (!value.starts_with(kScheme) || !host_allowed(std::string_view(value).substr(kScheme.size()), port)) return false;
  }
  return true;
}

bool hosts_allowed(const McpHeaders& headers, std::uint16_t port) {
  for (const auto& [name, value] : headers) {
    if (equals_ignoring_ascii_case(name, "host") && !host_allowed(value, port)) return false;
  }
  return true;
}

bool authorized(const McpHeaders& headers, std::string_view token) {
  for (const auto& [name, value] : headers) {
    if (!equals_ignoring_ascii_case(name, "authorization")) continue;
    if (!std::string_view(value).starts_with(kBearer)) continue;
    if (constant_time_equal(trim(std::string_view(value).substr(kBearer.size())), token)) return true;
  }
  return false;
}

}  // namespace

McpHttpReply answer_mcp_message(std::string_view body) {
  auto message = parse_mcp_message(body);
  if (!message) return json_reply(200, {{"error", {{"code", -32700}, {"message", "Parse error"}}}, {"jsonrpc", "2.0"}});
  json id = nullptr;
  std::string method;
  json params = json::object();
  // Moved out, not copied: a large id or params would otherwise be held twice.
  if (message->is_object()) {
    if (const auto found = message->find("id"); found != message->end()) id = std::move(*found);
    if (const auto found = message->find("method"); found != message->end() && found->is_string()) {
      method = found->get<std::string>();
    }
    if (const auto found = message->find("params"); found != message->end()) params = std::move(*found);
  }
  message.reset();
  return {200, std::string(kJson), handle_mcp_jsonrpc_text(method, params, id)};
}

std::optional<McpHttpReply> admit_mcp_request(std::string_view target, const McpHeaders& headers, std::uint16_t port) {
  if (!hosts_allowed(headers, port) || !origin_allowed(headers, port)) return McpHttpReply{403, std::nullopt, {}};
  if (target == "/health" || target == "/ping") {
    return json_reply(200, {{"server", "kavel-desktop-mcp"}, {"status", "ok"}, {"version", "0.2.0"}});
  }
  // Read on every request, so a regenerated token is in force from the next one on.
  const auto token = load_or_create_mcp_token();
  if (!token || !authorized(headers, *token)) return json_reply(401, unauthorized_body());
  return std::nullopt;
}

McpHttpReply handle_mcp_request(const McpHttpRequest& request, std::uint16_t port) {
  if (auto settled = admit_mcp_request(request.target, request.headers, port)) return *std::move(settled);
  return answer_mcp_message(request.body);
}

}  // namespace kavel
