// Fuzz target of the MCP request handler: any target, headers and body must get a reply, with
// no crash, no undefined behaviour and no unbounded work.
// Input layout: the request target on the first line, then "name: value" header lines up to an
// empty line, then the body. A fixed token sits in the (fake) credential store, and the
// configuration folder holds a small history so that the tools have something to read.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "mcp/internal/http.h"
#include "platform/fake/control.h"
#include "settings/storage.h"

namespace {

constexpr std::string_view kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

void set_up_once() {
  static const bool ready = [] {
    const auto folder = std::filesystem::temp_directory_path() / "kavel-mcp-fuzz" / "com.kavel.app";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "history.json")
        << R"([{"id":"hist-1","text":"Straße notes","timestamp":1,"formatted_time":"00:00 UTC","duration_ms":900,)"
           R"("model_name":"ggml-base.en-q5_1.bin","wpm":120,"word_count":2}])";
    kavel::platform::fake::set_app_config_dir(folder);
    kavel::platform::fake::put_credential(kavel::kCredentialService, kavel::kMcpTokenUserName, kToken);
    return true;
  }();
  (void)ready;
}

std::string_view next_line(std::string_view& rest) {
  const auto end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  set_up_once();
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
  const kavel::McpHttpReply reply = kavel::handle_mcp_request(request, 4321);
  if (reply.content_type.has_value() == reply.body.empty()) __builtin_trap();  // a body always says it is JSON
  return 0;
}
