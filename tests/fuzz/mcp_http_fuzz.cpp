// Fuzz target of the MCP endpoint's connection: any bytes a client may send, arriving in pieces
// of any size, are read as requests within the bounds and answered in order, with real admission
// and answers behind them.
// Input layout: the first byte sets the size of the pieces in which the rest arrives (1 to 256
// bytes); the rest is the client's stream, which then ends. Inputs reach past the largest body, so
// that the caps and the shared memory budget are crossed:
// libFuzzer: -max_len=1200000
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "mcp/internal/connection.h"
#include "mcp/internal/http_framing.h"
#include "mcp_fuzz_setup.h"

namespace {

using kavel::fuzz::check;

// Checks the replies written on the connection, one per write: well formed, whole (a reply to
// HEAD has no body), nothing after one that closes the connection. Returns how many final (not
// interim) replies there were.
std::size_t check_replies(const std::vector<std::string>& writes) {
  std::size_t finals = 0;
  bool closed = false;
  for (const std::string_view reply : writes) {
    check(!closed, "bytes after a reply that closes the connection");
    check(reply.starts_with("HTTP/1.1 ") && reply.size() > 12, "a reply starts with its status line");
    const auto head_end = reply.find("\r\n\r\n");
    check(head_end != std::string_view::npos, "a reply head ends with an empty line");
    const std::string_view head = reply.substr(0, head_end + 2);
    const std::size_t body_size = reply.size() - head_end - 4;
    if (head.starts_with("HTTP/1.1 100 Continue\r\n")) {
      check(body_size == 0, "an interim reply has no body");
      continue;
    }
    check(head.find(" Unknown\r\n") == std::string_view::npos, "every status has its reason phrase");
    const auto length_at = head.find("\r\nContent-Length: ");
    check(length_at != std::string_view::npos, "a final reply states its length");
    const auto length = std::stoul(std::string(head.substr(length_at + 18)));
    check(body_size == length || body_size == 0, "a reply is written whole");
    closed = head.find("\r\nConnection: close\r\n") != std::string_view::npos;
    ++finals;
  }
  return finals;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  kavel::fuzz::set_up_mcp_once();
  const std::size_t piece = 1 + data[0];
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> writes;
  const kavel::McpConnectionIo io{
      .read = [&](std::string& into, kavel::McpConnectionIo::Deadline) {
        if (input.empty()) return kavel::platform::ReceiveOutcome::end_of_stream;
        into.append(input.substr(0, piece));
        input.remove_prefix(std::min(piece, input.size()));
        return kavel::platform::ReceiveOutcome::data;
      },
      .write = [&](std::string_view bytes) {
        writes.emplace_back(bytes);
        return true;
      },
      .stopping = [] { return false; },
      .awaiting_head = [](bool) {},
  };
  const kavel::McpRequestHandlers handlers{
      .admit = [](std::string_view target, const kavel::McpHeaders& headers) {
        return kavel::admit_mcp_request(target, headers, kavel::fuzz::kMcpPort);
      },
      .answer = [](std::string_view body) {
        check(body.size() <= kavel::kMaxBodyBytes, "a body within the cap");
        return kavel::answer_mcp_message(body);
      },
  };
  static kavel::RequestMemoryBudget budget;
  const std::string_view sent(reinterpret_cast<const char*>(data + 1), size - 1);
  kavel::serve_mcp_connection(io, handlers, &budget);
  const std::size_t finals = check_replies(writes);
  check(budget.in_use == 0, "every request gives back its share of the memory budget");
  // A request that has begun is answered: only empty lines may go without a reply.
  check(finals > 0 || sent.find_first_not_of("\r\n") == std::string_view::npos, "a request is never dropped");
  return 0;
}
