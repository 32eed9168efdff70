// The MCP listener against clients that misbehave on purpose or by accident: floods, slow
// senders, ambiguous framing, pipelining and half-closed connections. Every case talks to the
// real listener over loopback with bounded waits.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "mcp_fixture.h"

namespace kavel {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackClient;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::size_t kMebibyte = 1024 * 1024;
const std::string kAuthLine = "Authorization: Bearer " + std::string(testing::kToken) + "\r\n";
const std::string kPing = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
const std::string kPong = R"({"id":1,"jsonrpc":"2.0","result":{}})";
const std::string kParseError = R"({"error":{"code":-32700,"message":"Parse error"},"jsonrpc":"2.0"})";
const std::string kProbe = R"({"server":"kavel-desktop-mcp","status":"ok","version":"0.2.0"})";

std::string pong(int id) { return R"({"id":)" + std::to_string(id) + R"(,"jsonrpc":"2.0","result":{}})"; }

// `data` as chunks of at most 64 KiB, without the last chunk.
std::string chunks_of(const std::string& data) {
  std::string out;
  for (std::size_t at = 0; at < data.size(); at += 65536) {
    const std::string piece = data.substr(at, 65536);
    out += fmt::format("{:x}\r\n", piece.size()) + piece + "\r\n";
  }
  return out;
}

// A ping padded with spaces to exactly `size` bytes.
std::string padded_ping(std::size_t size) { return kPing + std::string(size - kPing.size(), ' '); }

std::vector<std::string> statuses_of(const std::string& bytes) {
  std::vector<std::string> out;
  for (const auto& reply : testing::split_replies(bytes)) out.push_back(reply.status_line);
  return out;
}

class McpHostileClients : public testing::McpServerFixture {
 protected:
  std::string host_line() const { return "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n"; }

  std::string ping_request(int id, const std::string& extra_headers = "") const {
    const std::string body = R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"ping"})";
    return "POST /mcp HTTP/1.1\r\n" + host_line() + kAuthLine + extra_headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  // `count` connections, each in a request whose body does not come: told to go on, so the server
  // has read its head. None when one of them is not told.
  std::vector<LoopbackClient> busy_connections(int count) const {
    std::vector<LoopbackClient> busy;
    for (int i = 0; i < count; ++i) {
      busy.emplace_back(port_);
      busy.back().send("POST /mcp HTTP/1.1\r\n" + host_line() + kAuthLine + "Expect: 100-continue\r\nContent-Length: 100\r\n\r\n");
      const auto reply = busy.back().read_reply(5s);
      EXPECT_EQ(reply, "HTTP/1.1 100 Continue\r\n\r\n") << i;
      if (reply != "HTTP/1.1 100 Continue\r\n\r\n") return {};
    }
    return busy;
  }

  // Sends `bytes` on a new connection (then ends sending when asked) and returns all the server
  // sends until it closes the connection; "(still open)" when it has not closed it by `limit`.
  std::string exchange(const std::string& bytes, bool end_sending = false, std::chrono::milliseconds limit = 5s) {
    LoopbackClient client(port_);
    client.send(bytes);
    if (end_sending) client.end_sending();
    return client.read_until_closed(limit).value_or("(still open)");
  }
};

TEST_F(McpHostileClients, DecidesFromTheHeadersWithoutWaitingForTheBody) {
  struct Case {
    const char* label;
    std::string head;  // the body is never sent
    std::string status_line;
  };
  const Case cases[] = {
      {"chunked, no token", "POST /mcp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 401 Unauthorized"},
      {"announced length, wrong token", "POST /mcp HTTP/1.1\r\nAuthorization: Bearer nope\r\nContent-Length: 1000\r\n\r\n",
       "HTTP/1.1 401 Unauthorized"},
      {"asks to continue, no token", "POST /mcp HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 1000\r\n\r\n",
       "HTTP/1.1 401 Unauthorized"},
      {"foreign origin", "POST /mcp HTTP/1.1\r\nOrigin: http://evil.example\r\n" + kAuthLine + "Transfer-Encoding: chunked\r\n\r\n",
       "HTTP/1.1 403 Forbidden"},
      {"probe with a body", "POST /health HTTP/1.1\r\nContent-Length: 1000\r\n\r\n", "HTTP/1.1 200 OK"},
  };
  for (const auto& c : cases) {
    const std::string reply = exchange(c.head, false, 3s);
    EXPECT_THAT(reply, StartsWith(c.status_line + "\r\nConnection: close\r\n")) << c.label;
  }
  EXPECT_THAT(exchange(cases[0].head, false, 3s),
              HasSubstr(R"({"error":{"code":-32000,"message":"Unauthorized: Missing or invalid Authorization Bearer token"},"jsonrpc":"2.0"})"));

  // With the token, a client that asks first is told to go on, and then answered.
  LoopbackClient client(port_);
  client.send("POST /mcp HTTP/1.1\r\n" + kAuthLine + "Expect: 100-continue\r\nContent-Length: " +
              std::to_string(kPing.size()) + "\r\n\r\n");
  EXPECT_EQ(client.read_reply(3s), "HTTP/1.1 100 Continue\r\n\r\n");
  client.send(kPing);
  const auto replies = testing::split_replies(client.read_reply(3s).value_or(""));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0].status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(replies[0].body, kPong);
}

// A request with neither Content-Length nor Transfer-Encoding has no body: it is answered at once,
// and the connection carries on with the next request.
TEST_F(McpHostileClients, ARequestWithoutLengthHasNoBody) {
  struct Case {
    const char* label;
    std::string head;
    std::string status_line;
    std::string body;
  };
  const Case cases[] = {
      {"POST with the token", "POST /mcp HTTP/1.1\r\n" + kAuthLine + "\r\n", "HTTP/1.1 200 OK", kParseError},
      {"DELETE with the token", "DELETE /mcp HTTP/1.1\r\n" + kAuthLine + "\r\n", "HTTP/1.1 200 OK", kParseError},
  };
  for (const auto& c : cases) {
    LoopbackClient client(port_);
    client.send(c.head);
    // Well within the request deadline: nothing is waited for.
    const auto first = testing::split_replies(client.read_reply(1s).value_or(""));
    ASSERT_EQ(first.size(), 1u) << c.label;
    EXPECT_EQ(first[0].status_line, c.status_line) << c.label;
    EXPECT_EQ(first[0].body, c.body) << c.label;
    EXPECT_THAT(first[0].head, ::testing::Not(HasSubstr("Connection: close"))) << c.label;
    client.send(ping_request(2));
    const auto second = testing::split_replies(client.read_reply(1s).value_or(""));
    ASSERT_EQ(second.size(), 1u) << c.label;
    EXPECT_EQ(second[0].body, pong(2)) << c.label;
  }
}

// A refused request ends its connection after the reply, whatever the client asked for: a client
// that sends what it may not gets one answer per connection.
TEST_F(McpHostileClients, ARefusedRequestEndsItsConnection) {
  const std::string kUnauthorized =
      R"({"error":{"code":-32000,"message":"Unauthorized: Missing or invalid Authorization Bearer token"},"jsonrpc":"2.0"})";
  struct Case {
    const char* label;
    std::string request;
    std::string status_line;
    std::string body;
  };
  const Case cases[] = {
      {"no token", "POST /mcp HTTP/1.1\r\n\r\n", "HTTP/1.1 401 Unauthorized", kUnauthorized},
      {"wrong token, asking to keep alive", "GET /x HTTP/1.1\r\nAuthorization: Bearer nope\r\nConnection: keep-alive\r\n\r\n",
       "HTTP/1.1 401 Unauthorized", kUnauthorized},
      {"foreign host", "GET /health HTTP/1.1\r\nHost: evil.example:" + std::to_string(port_) + "\r\n\r\n",
       "HTTP/1.1 403 Forbidden", ""},
  };
  for (const auto& c : cases) {
    // The next request in the line is never answered.
    const auto replies = testing::split_replies(exchange(c.request + ping_request(2)));
    ASSERT_EQ(replies.size(), 1u) << c.label;
    EXPECT_EQ(replies[0].status_line, c.status_line) << c.label;
    EXPECT_THAT(replies[0].head, StartsWith("Connection: close\r\n")) << c.label;
    EXPECT_EQ(replies[0].body, c.body) << c.label;
  }
}

TEST_F(McpHostileClients, CapsTheBodyAtOneMebibyteInEveryFraming) {
  const std::string chunked_head = "POST /mcp HTTP/1.1\r\n" + kAuthLine + "Transfer-Encoding: chunked\r\n\r\n";
  struct Case {
    const char* label;
    std::string bytes;
    bool end_sending;
    std::string status_line;
    std::string body;
  };
  const Case cases[] = {
      // Over the cap the server stops reading and answers, although the body has not ended.
      {"chunked, one byte over, unfinished", chunked_head + chunks_of(std::string(kMebibyte + 1, 'x')), false,
       "HTTP/1.1 413 Payload Too Large", ""},
      {"length, one byte over", "POST /mcp HTTP/1.1\r\n" + kAuthLine + "Content-Length: 1048577\r\n\r\n", false,
       "HTTP/1.1 413 Payload Too Large", ""},
      {"chunked, at the cap, with a trailer", chunked_head + chunks_of(padded_ping(kMebibyte)) + "0\r\nX-Sum: 1\r\n\r\n",
       true, "HTTP/1.1 200 OK", kPong},
  };
  for (const auto& c : cases) {
    const auto replies = testing::split_replies(exchange(c.bytes, c.end_sending));
    ASSERT_EQ(replies.size(), 1u) << c.label;
    EXPECT_EQ(replies[0].status_line, c.status_line) << c.label;
    EXPECT_EQ(replies[0].body, c.body) << c.label;
  }
}

TEST_F(McpHostileClients, CapsTheHeadersInCountAndSize) {
  const auto fields = [](int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += "X-Field-" + std::to_string(i) + ": value\r\n";
    return out;
  };
  struct Case {
    const char* label;
    std::string bytes;
    std::string status_line;
  };
  const Case cases[] = {
      {"101 fields", "GET /health HTTP/1.1\r\n" + fields(101) + "\r\n", "HTTP/1.1 431 Request Header Fields Too Large"},
      {"one field of 70 KiB", "GET /health HTTP/1.1\r\nX-Big: " + std::string(70 * 1024, 'a') + "\r\n\r\n",
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"a flood that never ends", "GET /health HTTP/1.1\r\n" + std::string(256 * 1024, 'a'),
       "HTTP/1.1 431 Request Header Fields Too Large"},
      {"a target of 9 KiB", "GET /" + std::string(9 * 1024, 'a') + " HTTP/1.1\r\n\r\n", "HTTP/1.1 414 URI Too Long"},
      {"100 fields", "GET /health HTTP/1.1\r\n" + fields(99) + "Connection: close\r\n\r\n", "HTTP/1.1 200 OK"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(statuses_of(exchange(c.bytes)), ::testing::ElementsAre(c.status_line)) << c.label;
  }
}

TEST_F(McpHostileClients, RefusesAmbiguousBodyFraming) {
  const std::string head = "POST /mcp HTTP/1.1\r\nConnection: close\r\n" + kAuthLine;
  const std::string length = std::to_string(kPing.size());
  const std::string chunked_ping = chunks_of(kPing) + "0\r\n\r\n";
  struct Case {
    const char* label;
    std::string bytes;
    std::string status_line;
  };
  const Case cases[] = {
      {"two lengths that differ", head + "Content-Length: " + length + "\r\nContent-Length: 99\r\n\r\n" + kPing,
       "HTTP/1.1 400 Bad Request"},
      {"a list of lengths that differ", head + "Content-Length: " + length + ", 99\r\n\r\n" + kPing,
       "HTTP/1.1 400 Bad Request"},
      {"length and chunked", head + "Content-Length: " + length + "\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked_ping,
       "HTTP/1.1 400 Bad Request"},
      {"a signed length", head + "Content-Length: +" + length + "\r\n\r\n" + kPing, "HTTP/1.1 400 Bad Request"},
      {"coding that is not chunked last", head + "Transfer-Encoding: gzip\r\n\r\n" + kPing, "HTTP/1.1 400 Bad Request"},
      {"unknown coding before chunked", head + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunked_ping,
       "HTTP/1.1 501 Not Implemented"},
      {"the same length twice", head + "Content-Length: " + length + "\r\ncontent-length: " + length + "\r\n\r\n" + kPing,
       "HTTP/1.1 200 OK"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(statuses_of(exchange(c.bytes)), ::testing::ElementsAre(c.status_line)) << c.label;
  }
}

TEST_F(McpHostileClients, SlowClientsLeaveRoomForEveryoneElse) {
  for (const std::size_t slow_count : {8u, 64u}) {
    std::vector<LoopbackClient> slow;
    for (std::size_t i = 0; i < slow_count; ++i) {
      slow.emplace_back(port_);
      ASSERT_TRUE(slow.back().send("POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\n")) << i;
    }
    // Answered while the slow ones are held (their deadline is seconds away).
    LoopbackClient probe(port_);
    probe.send("GET /health HTTP/1.1\r\n\r\n");
    const auto probe_reply = testing::split_replies(probe.read_reply(2s).value_or(""));
    ASSERT_EQ(probe_reply.size(), 1u) << slow_count;
    EXPECT_EQ(probe_reply[0].body, kProbe) << slow_count;
    LoopbackClient ping(port_);
    ping.send(ping_request(1));
    const auto ping_reply = testing::split_replies(ping.read_reply(2s).value_or(""));
    ASSERT_EQ(ping_reply.size(), 1u) << slow_count;
    EXPECT_EQ(ping_reply[0].body, kPong) << slow_count;
  }
}

TEST_F(McpHostileClients, ATricklingRequestIsCutOffAtItsDeadline) {
  LoopbackClient client(port_);
  client.send("POST /mcp HTTP/1.1\r\n");
  std::optional<std::string> reply;
  // One byte every 250 ms: each read is quick, the request as a whole never ends.
  for (int i = 0; i < 40 && !reply; ++i) {
    client.send("X");
    if (!client.quiet_for(250ms)) reply = client.read_until_closed(2s);
  }
  ASSERT_TRUE(reply.has_value());
  EXPECT_THAT(statuses_of(*reply), ::testing::ElementsAre("HTTP/1.1 408 Request Timeout"));
}

TEST_F(McpHostileClients, AnIdleKeptAliveConnectionIsClosedSoon) {
  LoopbackClient client(port_);
  client.send("GET /health HTTP/1.1\r\n\r\n");
  const auto replies = testing::split_replies(client.read_reply(2s).value_or(""));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_THAT(replies[0].head, HasSubstr("Keep-Alive: timeout=2\r\n"));
  EXPECT_EQ(client.read_until_closed(4s), "");
}

TEST_F(McpHostileClients, AnswersPipelinedRequestsInOrder) {
  const std::string health = "GET /health HTTP/1.1\r\n" + host_line() + "\r\n";
  const auto replies = testing::split_replies(
      exchange(ping_request(1) + health + ping_request(3) + ping_request(4, "Connection: close\r\n")));
  ASSERT_EQ(replies.size(), 4u);
  EXPECT_EQ(replies[0].body, pong(1));
  EXPECT_EQ(replies[1].body, kProbe);
  EXPECT_EQ(replies[2].body, pong(3));
  EXPECT_EQ(replies[3].body, pong(4));
  EXPECT_THAT(replies[3].head, StartsWith("Connection: close\r\n"));

  // A broken request in the line is answered too, and ends the connection.
  EXPECT_THAT(statuses_of(exchange(ping_request(1) + "BREW /health HTTP/1.1\r\n\r\n" + ping_request(3))),
              ::testing::ElementsAre("HTTP/1.1 200 OK", "HTTP/1.1 400 Bad Request"));
}

TEST_F(McpHostileClients, AnswersAClientThatHasStoppedSending) {
  struct Case {
    const char* label;
    std::string bytes;  // sent, then the client ends its side of the connection
    std::vector<std::string> bodies;
    std::vector<std::string> statuses;
  };
  const Case cases[] = {
      {"one full request", ping_request(1), {pong(1)}, {"HTTP/1.1 200 OK"}},
      {"two full requests", ping_request(1) + ping_request(2), {pong(1), pong(2)}, {"HTTP/1.1 200 OK", "HTTP/1.1 200 OK"}},
      // Without a length a request has no body: what follows is read as the next request.
      {"bytes after a request without length", "POST /mcp HTTP/1.1\r\n" + kAuthLine + "\r\n" + kPing,
       {kParseError, ""}, {"HTTP/1.1 200 OK", "HTTP/1.1 400 Bad Request"}},
      {"half a head", "POST /mcp HTTP/1.1\r\nHost: 127", {""}, {"HTTP/1.1 400 Bad Request"}},
      {"a body cut short", "POST /mcp HTTP/1.1\r\n" + kAuthLine + "Content-Length: 100\r\n\r\n{\"id\"", {""},
       {"HTTP/1.1 400 Bad Request"}},
      {"a chunk cut short", "POST /mcp HTTP/1.1\r\n" + kAuthLine + "Transfer-Encoding: chunked\r\n\r\n40\r\n{", {""},
       {"HTTP/1.1 400 Bad Request"}},
  };
  for (const auto& c : cases) {
    const auto replies = testing::split_replies(exchange(c.bytes, true));
    std::vector<std::string> bodies;
    std::vector<std::string> statuses;
    for (const auto& reply : replies) {
      bodies.push_back(reply.body);
      statuses.push_back(reply.status_line);
    }
    EXPECT_EQ(statuses, c.statuses) << c.label;
    EXPECT_EQ(bodies, c.bodies) << c.label;
  }
}

// A full server makes room for a new connection by closing one that waits for a request head;
// when every connection is in the middle of a request the new one is turned away, with an answer.
TEST_F(McpHostileClients, ConnectionsBeyondTheLimitAreTurnedAwayWhenEveryOneIsBusy) {
  auto busy = busy_connections(256);
  ASSERT_EQ(busy.size(), 256u);
  const std::string probe = "GET /health HTTP/1.1\r\nConnection: close\r\n\r\n";
  // The server counts a connection once it has started serving it; the next ones are turned away.
  std::string turned_away;
  for (int attempt = 0; attempt < 50 && turned_away.empty(); ++attempt) {
    const auto reply = exchange(probe, false, 2s);
    if (reply.starts_with("HTTP/1.1 503")) turned_away = reply;
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(turned_away, "HTTP/1.1 503 Service Unavailable\r\nConnection: close\r\nContent-Length: 0\r\nRetry-After: 1\r\n\r\n");
  busy.clear();
  for (int attempt = 0; attempt < 50; ++attempt) {
    if (exchange(probe, false, 2s).starts_with("HTTP/1.1 200")) return;
    std::this_thread::sleep_for(20ms);
  }
  ADD_FAILURE() << "no answer after the busy connections were closed";
}

// Connections that keep `count` places taken without ever completing a request head, each one
// reconnecting as soon as the server closes it, until stopped. Bounded: at most `max_per_second`
// new connections a second.
class ReconnectingFlood {
 public:
  ReconnectingFlood(std::uint16_t port, std::size_t count, int max_per_second)
      : thread_([this, port, count, max_per_second] { run(port, count, max_per_second); }) {}
  ~ReconnectingFlood() {
    stop_ = true;
    thread_.join();
  }
  std::size_t connections_made() const { return made_.load(); }

 private:
  void run(std::uint16_t port, std::size_t count, int max_per_second) {
    std::vector<int> sockets(count, -1);
    const auto interval = std::chrono::microseconds(1000000 / max_per_second);
    auto next_connect = std::chrono::steady_clock::now();
    while (!stop_) {
      for (int& fd : sockets) {
        if (fd >= 0 || std::chrono::steady_clock::now() < next_connect) continue;
        next_connect += interval;
        fd = testing::connect_to("127.0.0.1", port);
        if (fd < 0) continue;
        ++made_;
        ::send(fd, "GET /health HTTP/1.1\r\n", 22, MSG_NOSIGNAL);  // a head that never ends
      }
      std::vector<pollfd> entries;
      for (const int fd : sockets) entries.push_back({fd, POLLIN, 0});
      ::poll(entries.data(), entries.size(), 5);
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].fd < 0 || (entries[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        char buffer[512];
        if (::recv(sockets[i], buffer, sizeof(buffer), MSG_DONTWAIT) > 0) continue;
        ::close(sockets[i]);  // the server closed it: straight back in
        sockets[i] = -1;
      }
      if (std::chrono::steady_clock::now() > next_connect + std::chrono::milliseconds(50)) {
        next_connect = std::chrono::steady_clock::now();  // no catching up after a stall
      }
    }
    for (const int fd : sockets) {
      if (fd >= 0) ::close(fd);
    }
  }

  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> made_{0};
  std::thread thread_;
};

TEST_F(McpHostileClients, AReconnectingFloodLeavesRoomForAClientThatSendsItsRequest) {
  const ReconnectingFlood flood(port_, 300, 2000);
  // The flood fills every place first.
  for (int i = 0; i < 200 && flood.connections_made() < 300; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_GE(flood.connections_made(), 300u);
  std::vector<std::string> answers;
  for (int probe = 0; probe < 8; ++probe) {
    LoopbackClient client(port_);
    client.send(ping_request(probe, "Connection: close\r\n"));
    // Room enough for a sanitizer build on a loaded machine, where the probe's connection may
    // queue behind a backlog of the flood's.
    const auto replies = testing::split_replies(client.read_until_closed(5s).value_or(""));
    answers.push_back(replies.empty() ? "(none)" : replies[0].status_line + " " + replies[0].body);
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_GT(flood.connections_made(), 400u);  // the flood went on all along
  for (int probe = 0; probe < 8; ++probe) {
    EXPECT_EQ(answers[static_cast<std::size_t>(probe)], "HTTP/1.1 200 OK " + pong(probe)) << probe;
  }
}

// `count` clients that connect at once and each send `request` whole, driven from this thread
// with non-blocking sockets; each reads until its first line has come or the server has closed,
// and then closes. Bounded by `limit`. Per client: the first line it got ("" when the server
// closed without one), none when it could not send its request in time.
std::vector<std::optional<std::string>> burst_of_clients(std::uint16_t port, std::size_t count, const std::string& request,
                                                         std::chrono::seconds limit) {
  struct Client {
    int fd = -1;
    std::size_t sent = 0;
    std::string received;
    bool done = false;
  };
  const sockaddr_in address = testing::loopback_address(port);
  std::vector<Client> clients(count);
  for (auto& client : clients) {
    client.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const bool started = client.fd >= 0 && (::connect(client.fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 ||
                                            errno == EINPROGRESS);
    client.done = !started;
  }
  const auto finish = [](Client& client) {
    client.done = true;
    ::close(client.fd);
  };
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::vector<pollfd> entries;
  std::vector<Client*> polled;
  for (;;) {
    entries.clear();
    polled.clear();
    for (auto& client : clients) {
      if (client.done) continue;
      entries.push_back({client.fd, static_cast<short>(client.sent < request.size() ? POLLOUT : POLLIN), 0});
      polled.push_back(&client);
    }
    if (entries.empty() || std::chrono::steady_clock::now() >= deadline) break;
    ::poll(entries.data(), entries.size(), 100);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      Client& client = *polled[i];
      if (entries[i].revents == 0) continue;
      if (client.sent < request.size()) {
        const auto n = ::send(client.fd, request.data() + client.sent, request.size() - client.sent, MSG_NOSIGNAL);
        if (n > 0) client.sent += static_cast<std::size_t>(n);
        if (n < 0 && errno != EAGAIN) finish(client);  // never connected, or closed before the request went
        continue;
      }
      char buffer[512];
      const auto n = ::recv(client.fd, buffer, sizeof(buffer), 0);
      if (n > 0) client.received.append(buffer, static_cast<std::size_t>(n));
      if (n == 0 || (n < 0 && errno != EAGAIN) || client.received.find("\r\n") != std::string::npos) finish(client);
    }
  }
  std::vector<std::optional<std::string>> lines;
  for (auto& client : clients) {
    if (!client.done) ::close(client.fd);
    if (client.sent < request.size()) {
      lines.emplace_back(std::nullopt);
    } else {
      lines.emplace_back(client.received.substr(0, client.received.find("\r\n")));
    }
  }
  return lines;
}

// A burst far beyond the server's places: a connection is closed to make room only while it has no
// request to answer, and a client turned away is told so. Every client that sent its request gets
// a status line.
TEST_F(McpHostileClients, EveryClientOfABurstThatSentItsRequestGetsAStatusLine) {
  constexpr std::size_t kClients = 2000;
  // Both ends of every connection are in this process.
  ASSERT_TRUE(testing::raise_open_file_limit(2 * kClients + 1024)) << "too few open files allowed (ulimit -n)";
  std::map<std::string, std::size_t> first_lines;
  for (const auto& line : burst_of_clients(port_, kClients, ping_request(1), 60s)) {
    ++first_lines[line.value_or("(request not sent in time)")];
  }
  for (const auto& [line, clients] : first_lines) {
    EXPECT_TRUE(line == "HTTP/1.1 200 OK" || line == "HTTP/1.1 503 Service Unavailable") << clients << " clients: \"" << line << '"';
  }
}

// An agent that waits between two calls on one kept-alive connection keeps it while idle
// connections that never sent a request take the other places.
TEST_F(McpHostileClients, AnAgentBetweenTwoCallsKeepsItsConnectionWhenIdleConnectionsArrive) {
  // All places but a few taken by requests in progress (told to send their bodies, which never
  // come), so that a few arrivals fill the server while the agent waits.
  const auto busy = busy_connections(250);
  ASSERT_EQ(busy.size(), 250u);
  LoopbackClient agent(port_);
  ASSERT_TRUE(agent.send(ping_request(1)));
  const auto first = testing::split_replies(agent.read_reply(2s).value_or(""));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].body, pong(1));
  // Five more than the places left: once they are all taken, each arrival makes one go.
  std::vector<LoopbackClient> idle;
  for (int i = 0; i < 10; ++i) idle.emplace_back(port_);
  // The agent's next call goes once the server has made room (well within the time it keeps an
  // idle connection open); the connection that went first would have been the agent's.
  const auto anyone_gone = [&] {
    return !agent.quiet_for(0ms) || std::ranges::any_of(idle, [](LoopbackClient& c) { return !c.quiet_for(0ms); });
  };
  for (int i = 0; i < 150 && !anyone_gone(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(agent.send(ping_request(2)));
  const auto second = testing::split_replies(agent.read_reply(2s).value_or(""));
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(second[0].body, pong(2));
}

// Connections that send `request` again and again and never read a reply (their receive buffers
// small), until stopped. A connection the server closes is not made again.
class NonReadingPipeliners {
 public:
  NonReadingPipeliners(std::uint16_t port, std::size_t count, const std::string& request) {
    for (std::size_t i = 0; i < count; ++i) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      const int small = 4096;
      ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
      const sockaddr_in address = testing::loopback_address(port);
      if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        continue;
      }
      sockets_.push_back(fd);
    }
    std::string line;
    while (line.size() < 16384) line += request;
    thread_ = std::thread([this, line] { run(line); });
  }
  ~NonReadingPipeliners() {
    stop_ = true;
    thread_.join();
    for (const int fd : sockets_) ::close(fd);
  }
  std::size_t connected() const { return sockets_.size(); }

  // True once the server has ended every connection.
  bool all_ended() const { return all_ended_.load(); }

  // What each connection received before it was ended (once all_ended()): the sending thread no
  // longer touches an ended connection.
  std::vector<std::string> received() const {
    std::vector<std::string> texts;
    for (const int fd : sockets_) {
      std::string text;
      char buffer[4096];
      for (ssize_t n; (n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT)) > 0;) text.append(buffer, n);
      texts.push_back(std::move(text));
    }
    return texts;
  }

 private:
  void run(const std::string& line) {
    std::vector<bool> ended(sockets_.size(), false);
    while (!stop_) {
      bool any = false;
      std::vector<pollfd> entries;
      for (const int fd : sockets_) entries.push_back({fd, POLLRDHUP, 0});
      ::poll(entries.data(), entries.size(), 0);
      for (std::size_t i = 0; i < sockets_.size(); ++i) {
        ended[i] = ended[i] || (entries[i].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
        if (ended[i]) continue;
        const auto n = ::send(sockets_[i], line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN) ended[i] = true;
        any = any || n > 0;
      }
      all_ended_ = std::ranges::all_of(ended, std::identity{});
      if (!any) std::this_thread::sleep_for(1ms);  // every buffer full: nothing to do until the server reads
    }
  }

  std::vector<int> sockets_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> all_ended_{false};
  std::thread thread_;
};

// Clients without the token that pipeline requests and never read the refusals cannot make a
// client with the token wait: a refusal ends its connection.
TEST_F(McpHostileClients, ClientsThatNeverReadTheirRefusalsCannotKeepATokenHolderOut) {
  const NonReadingPipeliners pipeliners(port_, 256, "GET /x HTTP/1.1\r\n\r\n");
  ASSERT_EQ(pipeliners.connected(), 256u);
  // Each was ended right after its first refusal, not once the server gave up writing to it: it
  // holds exactly one reply, which said the connection closes.
  for (int i = 0; i < 3000 && !pipeliners.all_ended(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(pipeliners.all_ended());
  for (const std::string& text : pipeliners.received()) {
    const auto replies = testing::split_replies(text);
    ASSERT_EQ(replies.size(), 1u) << text.substr(0, 400);
    EXPECT_EQ(replies[0].status_line, "HTTP/1.1 401 Unauthorized");
    EXPECT_NE(replies[0].head.find("Connection: close"), std::string::npos) << replies[0].head;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    LoopbackClient client(port_);
    client.send(ping_request(attempt, "Connection: close\r\n"));
    const auto replies = testing::split_replies(client.read_until_closed(3s).value_or(""));
    ASSERT_EQ(replies.size(), 1u) << attempt;
    EXPECT_EQ(replies[0].status_line + " " + replies[0].body, "HTTP/1.1 200 OK " + pong(attempt)) << attempt;
  }
}

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                              void (*free_hook)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* p);
}

// Under AddressSanitizer the resident size says little about the program: freed blocks wait in
// its quarantine (up to 256 MiB) and every block has guard zones around it. What the program
// itself holds is counted instead, through the allocator's hooks: the bytes allocated and not yet
// freed, and their peak (blocks from before the hooks were installed count when they are freed,
// which only lowers the count: growth is measured from a start).
class PeakMemory {
 public:
  PeakMemory() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free) != 0;
    EXPECT_TRUE(installed);
    start_ = live_.load();
    peak_ = start_;
  }
  std::size_t growth() const { return static_cast<std::size_t>(std::max<std::int64_t>(peak_.load() - start_, 0)); }

 private:
  static void on_malloc(const volatile void*, std::size_t size) {
    const std::int64_t now = live_.fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    for (std::int64_t peak = peak_.load(); now > peak && !peak_.compare_exchange_weak(peak, now);) {
    }
  }
  static void on_free(const volatile void* p) { live_.fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(p))); }

  static inline std::atomic<std::int64_t> live_{0};
  static inline std::atomic<std::int64_t> peak_{0};
  std::int64_t start_ = 0;
};
#else
// Each size read from /proc/self/status, in bytes ("VmHWM" the peak since the last reset).
std::size_t status_bytes(std::string_view field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(field) && line[field.size()] == ':') return std::stoul(line.substr(field.size() + 1)) * 1024;
  }
  return 0;
}

// The growth of the resident size from now to its peak.
class PeakMemory {
 public:
  PeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from what is resident now
    start_ = status_bytes("VmHWM");
    EXPECT_LE(start_, status_bytes("VmRSS") + 1024 * 1024) << "the peak could not be reset";
  }
  std::size_t growth() const { return status_bytes("VmHWM") - start_; }

 private:
  std::size_t start_ = 0;
};
#endif

// Many requests of the largest size at once, of the shapes that cost the most once parsed: the
// memory the server holds for them together stays bounded, and is handed back afterwards.
TEST_F(McpHostileClients, ManyLargeRequestsAtOnceStayWithinABudget) {
  const auto ping_with_id = [](const std::string& id) {
    const std::string body = R"({"jsonrpc":"2.0","method":"ping","id":)" + id + "}";
    return body + std::string(kMebibyte - body.size(), ' ');
  };
  std::string numbers = "[0";
  while (numbers.size() < kMebibyte - 64) numbers += ",0";
  numbers += "]";
  struct Case {
    const char* label;
    std::string body;  // 1 MiB
    std::string status_line;
  };
  const Case cases[] = {
      {"an id of 500,000 numbers", ping_with_id(numbers), "HTTP/1.1 200 OK"},
      {"an id of one long text", ping_with_id('"' + std::string(kMebibyte - 64, 'x') + '"'), "HTTP/1.1 200 OK"},
  };
  constexpr int kClients = 64;
  for (const auto& c : cases) {
    ASSERT_EQ(c.body.size(), kMebibyte) << c.label;
    const std::string request = "POST /mcp HTTP/1.1\r\n" + host_line() + kAuthLine + "Connection: close\r\n" +
                                "Content-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body;
    const std::size_t trims_before = platform::fake::empty_working_set_count();
    const PeakMemory memory;
    std::vector<std::string> statuses(kClients);
    std::vector<std::thread> clients;
    for (int i = 0; i < kClients; ++i) {
      clients.emplace_back([&, i] {
        // The server reads a body only once there is room for it, and works through the burst a
        // few requests at a time: a client keeps sending for as long as the server may keep it
        // waiting (on a busy machine, under the sanitizer, seconds).
        LoopbackClient client(port_, 30s);
        client.send(request);
        statuses[static_cast<std::size_t>(i)] = client.read_status_line(60s);
      });
    }
    for (auto& t : clients) t.join();
    EXPECT_LT(memory.growth(), 160 * kMebibyte) << c.label;
    for (const auto& status : statuses) EXPECT_EQ(status, c.status_line) << c.label;
    // The last request of the burst hands the memory back.
    for (int i = 0; i < 100 && platform::fake::empty_working_set_count() == trims_before; ++i) {
      std::this_thread::sleep_for(10ms);
    }
    EXPECT_GT(platform::fake::empty_working_set_count(), trims_before) << c.label;
  }
}

}  // namespace
}  // namespace kavel
