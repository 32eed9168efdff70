// Fuzz target of the MCP request handler: any target, headers and body must get a reply, with
// no crash, no undefined behaviour and no unbounded work.
// Input layout: the request target on the first line, then "name: value" header lines up to an
// empty line, then the body. The connection's framing has its own target, mcp_http. The handler
// meets a request line, header lines and a body each up to the framing's cap (8 KiB, 64 KiB, 1 MiB):
// libFuzzer: -max_len=1122304
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "mcp/internal/http.h"
#include "mcp_fuzz_setup.h"

namespace {

std::string_view next_line(std::string_view& rest) {
  const auto end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kavel::fuzz::set_up_mcp_once();
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  kavel::McpHttpRequest request;
  request.target = std::string(next_line(rest));
  while (!rest.empty()) {
    const std::string_view line = next_line(rest);
    if (line.empty()) break;
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view value = line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    request.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }
  request.body = std::string(rest);
  const kavel::McpHttpReply reply = kavel::handle_mcp_request(request, kavel::fuzz::kMcpPort);
  if (reply.content_type.has_value() == reply.body.empty()) __builtin_trap();  // a body always says it is JSON
  return 0;
}
