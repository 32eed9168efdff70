#include "mcp/internal/connection.h"

#include <fmt/format.h>

#include <algorithm>

#include "mcp/internal/http_framing.h"
#include "platform/system.h"

namespace kavel {
namespace {

using Clock = std::chrono::steady_clock;
using platform::ReceiveOutcome;

// How often a connection waiting for a request looks whether the server is stopping.
constexpr auto kStopCheckInterval = std::chrono::milliseconds(100);
constexpr std::string_view kContinueReply = "HTTP/1.1 100 Continue\r\n\r\n";
constexpr int kBroken = -1;  // in place of a status: the connection broke, nobody is left to answer
// A head is read again once a line has ended or this much more has come, so that a head trickled
// in byte by byte costs no more than one sent at once; the bounds still hold within this much.
constexpr std::size_t kHeadRereadBytes = 4096;

std::string_view reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 503: return "Service Unavailable";
    default: return "Unknown";
  }
}

bool is_refusal(int status) { return status >= 400; }

struct Connection {
  const McpConnectionIo& io;
  std::string buffer;  // received and not used yet: the rest of this request, or the next ones
  bool peer_ended = false;

  // Appends what arrives before `deadline`. Past it nothing more is read, even from a client
  // that keeps sending: the deadline bounds the work a request costs, not only the waiting.
  ReceiveOutcome fill(Clock::time_point deadline) {
    if (peer_ended) return ReceiveOutcome::end_of_stream;
    if (Clock::now() >= deadline) return ReceiveOutcome::timed_out;
    const auto outcome = io.read(buffer, deadline);
    if (outcome == ReceiveOutcome::end_of_stream) peer_ended = true;
    return outcome;
  }
};

// Waits for the next request to begin; false when none does.
bool await_request(Connection& c) {
  const auto idle_end = Clock::now() + kIdleConnectionLimit;
  for (;;) {
    c.buffer.erase(0, c.buffer.find_first_not_of("\r\n"));  // empty lines between requests are allowed
    if (!c.buffer.empty()) return true;
    if (c.io.awaiting_head) c.io.awaiting_head(true);
    if (c.peer_ended || c.io.stopping() || Clock::now() >= idle_end) return false;
    if (c.fill(std::min(idle_end, Clock::now() + kStopCheckInterval)) == ReceiveOutcome::failed) return false;
  }
}

// More bytes of a request that has begun: 0 when some came, else what ends the request.
int more_of_request(Connection& c, Clock::time_point deadline) {
  switch (c.fill(deadline)) {
    case ReceiveOutcome::data: return 0;
    case ReceiveOutcome::end_of_stream: return 400;  // the client stopped in the middle
    case ReceiveOutcome::timed_out: return 408;
    case ReceiveOutcome::failed: return kBroken;
  }
  return kBroken;
}

// The body in its framing into `body`: 0, or what ends the request.
int read_body(Connection& c, const RequestHead& head, Clock::time_point deadline, std::string& body) {
  switch (head.framing) {
    case BodyFraming::none:
      return 0;
    case BodyFraming::length:
      // Room for the whole body at once, and the buffer itself handed over when it holds nothing
      // else: a large body is in memory once, in one block the size of the body.
      c.buffer.reserve(head.content_length);
      while (c.buffer.size() < head.content_length) {
        if (const int status = more_of_request(c, deadline)) return status;
      }
      if (c.buffer.size() == head.content_length) {
        body = std::exchange(c.buffer, {});
      } else {
        body = c.buffer.substr(0, head.content_length);
        c.buffer.erase(0, head.content_length);
      }
      return 0;
    case BodyFraming::chunked: {
      ChunkedBody chunked;
      for (;;) {
        const BodyStep step = read_chunked_body(chunked, c.buffer);
        c.buffer.erase(0, step.used);
        if (step.progress == ReadProgress::refused) return step.status;
        if (step.progress == ReadProgress::done) break;
        if (const int status = more_of_request(c, deadline)) return status;
      }
      body = std::move(chunked.data);
      return 0;
    }
  }
  return 0;
}

// A burst that took at least this much is followed by handing the freed memory back to the system.
constexpr std::size_t kTrimAfterBurstBytes = 4 * 1024 * 1024;

// A request's share of the budget, given back when it ends.
struct Reservation {
  RequestMemoryBudget* budget = nullptr;
  std::size_t bytes = 0;

  Reservation() = default;
  Reservation(const Reservation&) = delete;
  Reservation& operator=(const Reservation&) = delete;
  ~Reservation() {
    if (budget == nullptr || bytes == 0) return;
    bool burst_ended = false;
    {
      std::lock_guard lock(budget->mutex);
      budget->in_use -= bytes;
      if (budget->in_use == 0) {
        burst_ended = budget->burst_peak >= kTrimAfterBurstBytes;
        budget->burst_peak = 0;
      }
    }
    budget->freed.notify_all();
    if (burst_ended) platform::empty_process_working_set();
  }

  // False when no room was made before `deadline`.
  bool take(RequestMemoryBudget* from, std::size_t share, Clock::time_point deadline) {
    if (from == nullptr || share == 0) return true;
    share = std::min(share, from->capacity);
    std::unique_lock lock(from->mutex);
    const bool room = from->freed.wait_until(lock, deadline, [&] { return from->in_use + share <= from->capacity; });
    if (!room) return false;
    from->in_use += share;
    from->burst_peak = std::max(from->burst_peak, from->in_use);
    budget = from;
    bytes = share;
    return true;
  }
};

// Sends the reply; true when the connection carries on.
bool respond(Connection& c, const McpHttpReply& reply, bool keep_alive, bool with_body) {
  keep_alive = keep_alive && !c.io.stopping();
  return c.io.write(http_reply_bytes(reply, keep_alive, with_body)) && keep_alive;
}

// Answers a request that cannot go on with `status`, and ends the connection.
bool refuse(Connection& c, int status) {
  if (status != kBroken) c.io.write(http_reply_bytes({status, std::nullopt, {}}, false, true));
  return false;
}

// Serves the request that has begun in the buffer; true when the connection carries on.
bool serve_request(Connection& c, const McpRequestHandlers& handlers, RequestMemoryBudget* budget) {
  const auto head_deadline = Clock::now() + kRequestDeadline;
  HeadRead read = read_request_head(c.buffer);
  std::size_t read_at = c.buffer.size();
  if (read.progress == ReadProgress::needs_more && c.io.awaiting_head) c.io.awaiting_head(true);
  while (read.progress == ReadProgress::needs_more) {
    const std::size_t before = c.buffer.size();
    if (const int status = more_of_request(c, head_deadline)) return refuse(c, status);
    const bool line_ended = c.buffer.find('\n', before) != std::string::npos;
    if (!line_ended && c.buffer.size() < read_at + kHeadRereadBytes) continue;
    read = read_request_head(c.buffer);
    read_at = c.buffer.size();
  }
  if (c.io.awaiting_head) c.io.awaiting_head(false);
  if (read.progress == ReadProgress::refused) return refuse(c, read.status);
  const RequestHead& head = read.head;
  c.buffer.erase(0, head.size);
  const bool with_body = head.method != "HEAD";
  if (const auto settled = handlers.admit(head.target, head.headers)) {
    // Settled from the head: a body is left unread, so the connection cannot carry on after it;
    // nor after a refusal.
    const bool carries_on = head.keep_alive && head.framing == BodyFraming::none && !is_refusal(settled->status);
    return respond(c, *settled, carries_on, with_body);
  }
  // A chunked body's length is known only at its end: it is charged as the largest one.
  const std::size_t body_bytes = head.framing == BodyFraming::length    ? head.content_length
                                 : head.framing == BodyFraming::chunked ? kMaxBodyBytes
                                                                        : 0;
  Reservation reservation;
  if (!reservation.take(budget, request_memory_share(body_bytes), Clock::now() + kMemoryWaitLimit)) return refuse(c, 503);
  // The body's time starts once there is room for it: a burst that queues for memory is not the
  // client's delay.
  const auto deadline = Clock::now() + kRequestDeadline;
  const bool waits_to_send = head.expect_continue && head.framing != BodyFraming::none && c.buffer.empty() && !c.peer_ended;
  if (waits_to_send && !c.io.write(kContinueReply)) return false;
  std::string body;
  if (const int status = read_body(c, head, deadline, body)) return refuse(c, status);
  const McpHttpReply reply = handlers.answer(body);
  std::string().swap(body);
  return respond(c, reply, head.keep_alive, with_body);
}

}  // namespace

std::size_t request_memory_share(std::size_t body_bytes) {
  // Up to the value cap, a message costs at most about this many bytes per byte of its text.
  constexpr std::size_t kSmallBodyFactor = 32;
  return std::max(body_bytes, std::min(body_bytes * kSmallBodyFactor, kMaxBodyBytes));
}

std::string http_reply_bytes(const McpHttpReply& reply, bool keep_alive, bool with_body) {
  std::string out = fmt::format("HTTP/1.1 {} {}\r\n", reply.status, reason_phrase(reply.status));
  if (!keep_alive) out += "Connection: close\r\n";
  out += fmt::format("Content-Length: {}\r\n", reply.body.size());
  if (reply.content_type) out += fmt::format("Content-Type: {}\r\n", *reply.content_type);
  if (keep_alive) out += fmt::format("Keep-Alive: timeout={}\r\n", kIdleConnectionLimit.count());
  if (reply.status == 503) out += "Retry-After: 1\r\n";
  out += "\r\n";
  if (with_body) out += reply.body;
  return out;
}

void serve_mcp_connection(const McpConnectionIo& io, const McpRequestHandlers& handlers, RequestMemoryBudget* budget) {
  Connection connection{io, {}, false};
  while (await_request(connection) && serve_request(connection, handlers, budget)) {
  }
}

}  // namespace kavel
