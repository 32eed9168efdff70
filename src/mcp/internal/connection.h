#pragma once
// One client connection of the MCP endpoint, apart from its socket: requests are read one after
// another from its bytes within fixed bounds of size and time, refused from their heads where the
// head settles them (before any body is read), and answered in the order they came. A request
// that has begun always gets an answer, unless the connection itself breaks.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "mcp/internal/http.h"
#include "platform/net/net.h"

namespace kavel {

// For a request's head from its first byte, and for its body from when there is room for it in
// the memory budget: time the server makes a request wait is not the client's.
inline constexpr auto kRequestDeadline = std::chrono::seconds(5);
// How long an admitted request (it passed the token check) waits for room in the memory budget
// before it is answered 503: a burst of large requests is worked through a few at a time, longer
// on a busy machine.
inline constexpr auto kMemoryWaitLimit = std::chrono::seconds(20);
inline constexpr auto kIdleConnectionLimit = std::chrono::seconds(2);  // waiting for a request to begin

struct McpConnectionIo {
  using Deadline = std::chrono::steady_clock::time_point;
  // Appends to `into` what arrives before `deadline` (data), or says why nothing did.
  std::function<platform::ReceiveOutcome(std::string& into, Deadline deadline)> read;
  // Sends all of `bytes`; false when the connection is broken.
  std::function<bool(std::string_view bytes)> write;
  // True once the server is closing: the connection ends when no request has begun.
  std::function<bool()> stopping;
  // Told true when the connection waits for the bytes of a request's head with no whole request
  // at hand, false once a whole head has come (optional): a full server makes room by closing one
  // that waits, never one that holds a request.
  std::function<void(bool waiting)> awaiting_head;
};

// The memory that the requests of all connections of one server may hold at once. A request
// reserves its share once its head is admitted and before any of its body is read, and gives it
// back after its reply is sent; one that finds no room waits (its bytes wait in the socket) up to
// kMemoryWaitLimit, then is answered 503. Once the last request of a burst has ended, the memory it
// took is handed back to the system.
struct RequestMemoryBudget {
  std::size_t capacity = 8 * 1024 * 1024;
  std::mutex mutex;
  std::condition_variable freed;
  std::size_t in_use = 0;
  std::size_t burst_peak = 0;  // the most held at once since the budget was last all free
};

// The share of a request whose body is `body_bytes` long. A short body can parse into many small
// values, each far larger than its text, so it is charged more than its length, up to what the
// value cap of a message allows.
std::size_t request_memory_share(std::size_t body_bytes);

struct McpRequestHandlers {
  // The reply when the target and headers settle the request; none to read the body.
  std::function<std::optional<McpHttpReply>(std::string_view target, const McpHeaders& headers)> admit;
  std::function<McpHttpReply(std::string_view body)> answer;
};

// Serves requests until the connection is to end: the client asked for it or ended its stream, a
// request was refused (every status from 400 on ends the connection after its reply, so that a
// client that sends what it may not cannot keep its place by never reading), a limit passed, the
// server is stopping, or the connection broke.
// `budget` is shared by the server's connections; none leaves a connection's memory unbounded by
// others (a single connection is bounded by the limits of a request all the same).
void serve_mcp_connection(const McpConnectionIo& io, const McpRequestHandlers& handlers, RequestMemoryBudget* budget);

// The bytes of a reply: "Connection: close" unless `keep_alive`, the length always, the body
// unless `with_body` is false (a HEAD request). A 503 (the server is full) says when to try again.
std::string http_reply_bytes(const McpHttpReply& reply, bool keep_alive, bool with_body);

}  // namespace kavel
