#include <gmock/gmock.h>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "core/log.h"
#include "loopback.h"
#include "mcp/mcp.h"
#include "mcp/internal/server_seam.h"
#include "mcp/internal/tools.h"
#include "mcp_fixture.h"

namespace kavel {
namespace {

using testing::http_exchange;

class McpServer : public testing::McpServerFixture {
 protected:
  std::string post(const std::string& body, const std::string& extra_headers = "") {
    return http_exchange(port_, "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                                    "\r\nConnection: close\r\nAuthorization: Bearer " +
                               std::string(testing::kToken) + "\r\n" + extra_headers +
                               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body)
        .value_or("refused");
  }
};

std::string reply_bytes(const std::string& status, const std::string& body, bool json = true) {
  std::string out = "HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
  if (json) out += "Content-Type: application/json\r\n";
  return out + "\r\n" + body;
}

TEST_F(McpServer, AnswersWithExactBytesWhateverTheMethod) {
  const std::string probe = R"({"server":"kavel-desktop-mcp","status":"ok","version":"0.2.0"})";
  for (const char* method : {"GET", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"}) {
    EXPECT_EQ(http_exchange(port_, std::string(method) + " /health HTTP/1.1\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"),
              reply_bytes("200 OK", probe))
        << method;
  }
  EXPECT_EQ(post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"),
            reply_bytes("200 OK", R"({"id":1,"jsonrpc":"2.0","result":{}})"));
  EXPECT_EQ(http_exchange(port_, "GET /health?check HTTP/1.1\r\nConnection: close\r\n\r\n"),
            reply_bytes("401 Unauthorized",
                        R"({"error":{"code":-32000,"message":"Unauthorized: Missing or invalid Authorization Bearer token"},"jsonrpc":"2.0"})"));
  EXPECT_EQ(post("{}", "Origin: http://attacker.example\r\n"), reply_bytes("403 Forbidden", "", false));
  EXPECT_THAT(http_exchange(port_, "BREW /health HTTP/1.1\r\nConnection: close\r\n\r\n").value(),
              ::testing::StartsWith("HTTP/1.1 400 Bad Request\r\n"));
}

TEST_F(McpServer, RefusesABodyOverOneMebibyteBeforeTheTokenCheck) {
  const std::string big(1024 * 1024 + 1, ' ');
  EXPECT_THAT(http_exchange(port_, "POST /mcp HTTP/1.1\r\nConnection: close\r\nContent-Length: " + std::to_string(big.size()) +
                                  "\r\n\r\n" + big)
                  .value(),
              ::testing::StartsWith("HTTP/1.1 413 Payload Too Large\r\n"));
  const std::string fits = R"({"id":1,"method":"ping"})" + std::string(1024 * 1024 - 24, ' ');
  EXPECT_EQ(post(fits), reply_bytes("200 OK", R"({"id":1,"jsonrpc":"2.0","result":{}})"));
}

TEST_F(McpServer, IsTheOnlyListenerAndOnlyOnTheLoopbackAddress) {
  EXPECT_EQ(testing::listen_on("127.0.0.1", port_, true), -1);
  EXPECT_EQ(testing::listen_on("127.0.0.1", port_, false), -1);
  EXPECT_FALSE(http_exchange(port_, "GET /health HTTP/1.1\r\nConnection: close\r\n\r\n", "127.0.0.2"));
}

TEST_F(McpServer, StartingTwiceKeepsTheOneServer) {
  EXPECT_TRUE(start_mcp_server(port_));
  EXPECT_TRUE(start_mcp_server(testing::free_loopback_port()));  // registered: the port is not looked at
  EXPECT_TRUE(mcp_server_is_running());
  EXPECT_THAT(post(R"({"id":1,"method":"ping"})"), ::testing::StartsWith("HTTP/1.1 200 OK"));
}

TEST_F(McpServer, ATakenPortIsReportedWithTheSystemsText) {
  stop_mcp_server();
  const int other = testing::listen_on("127.0.0.1", port_, false);
  ASSERT_GE(other, 0);
  EXPECT_EQ(start_mcp_server(port_),
            std::unexpected(fmt::format("Failed to bind MCP server to 127.0.0.1:{}: Address already in use", port_)));
  EXPECT_FALSE(mcp_server_is_running());
  ::close(other);
}

TEST_F(McpServer, StopsAtOnceAndStartsAgainOnTheSamePort) {
  // Served connections leave sockets in TIME_WAIT; the next listener must bind all the same.
  for (int i = 0; i < 3; ++i) EXPECT_THAT(post(R"({"id":1,"method":"ping"})"), ::testing::StartsWith("HTTP/1.1 200"));
  stop_mcp_server();
  EXPECT_FALSE(mcp_server_is_running());
  EXPECT_FALSE(http_exchange(port_, "GET /health HTTP/1.1\r\nConnection: close\r\n\r\n"));
  stop_mcp_server();  // nothing registered: nothing happens
  ASSERT_TRUE(start_mcp_server(port_));
  EXPECT_TRUE(mcp_server_is_running());
  EXPECT_THAT(post(R"({"id":1,"method":"ping"})"), ::testing::StartsWith("HTTP/1.1 200"));
}

TEST_F(McpServer, ADeadListenerIsUnregisteredSoThatAStartBindsAgain) {
  LogCapture logs;
  close_mcp_listener_behind_registration();
  for (int i = 0; i < 500 && mcp_server_is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(mcp_server_is_running());
  ASSERT_TRUE(start_mcp_server(port_));
  EXPECT_THAT(post(R"({"id":1,"method":"ping"})"), ::testing::StartsWith("HTTP/1.1 200"));
  std::vector<std::string> messages;
  for (const auto& r : logs.records()) messages.push_back(r.message);
  EXPECT_THAT(messages, ::testing::Contains("MCP server recv error: the listener stopped accepting connections"));
}

// The reply text of a tools/call exchange.
std::string tool_text(const std::string& exchange) {
  const auto body = nlohmann::json::parse(exchange.substr(exchange.find("\r\n\r\n") + 4));
  return body.at("result").at("content").at(0).at("text").get<std::string>();
}

std::string tool_call(std::string_view name, const nlohmann::json& arguments) {
  return nlohmann::json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"},
                        {"params", {{"name", name}, {"arguments", arguments}}}}
      .dump();
}

// Connections are served side by side: one whose request waits for a lock holds up no other.
TEST_F(McpServer, ARequestWaitingForALockHoldsUpNoOtherConnection) {
  std::string status;
  std::thread waiting;
  {
    auto settings = testing::registered_settings().settings.lock();
    waiting = std::thread([&] { status = post(tool_call("get_status", nlohmann::json::object())); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // get_status now waits for the settings
    EXPECT_EQ(post(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"),
              reply_bytes("200 OK", R"({"id":1,"jsonrpc":"2.0","result":{}})"));
  }
  waiting.join();
  EXPECT_THAT(status, ::testing::StartsWith("HTTP/1.1 200 OK\r\n"));
}

// Many clients at once each get their own entry while dictations are recorded, and the next
// request after the last one sees them all.
TEST_F(McpServer, ConcurrentRequestsGetTheirOwnAnswersWhileTheHistoryGrows) {
  std::vector<HistoryEntry> history;
  for (int i = 0; i < 10; ++i) history.push_back(entry("h" + std::to_string(i), "text number " + std::to_string(i)));
  write_history(history);
  std::vector<std::thread> threads;
  threads.emplace_back([] {
    for (int i = 0; i < 20; ++i) record_history_entry(nullptr, "recorded " + std::to_string(i), 1000, "m", 100, 2);
  });
  for (int client = 0; client < 8; ++client) {
    threads.emplace_back([&, client] {
      for (int n = 0; n < 20; ++n) {
        const auto& wanted = history[static_cast<std::size_t>((client + n) % 10)];
        EXPECT_EQ(tool_text(post(tool_call("get_dictation_by_id", {{"id", wanted.id}}))),
                  mcp_json_text(nlohmann::json(history_entry_json(wanted))));
      }
    });
  }
  for (auto& t : threads) t.join();
  const auto status = nlohmann::json::parse(tool_text(post(tool_call("get_status", nlohmann::json::object()))));
  EXPECT_EQ(status.at("total_dictations_saved"), 30);
  const auto recent = nlohmann::json::parse(tool_text(post(tool_call("get_recent_dictations", {{"limit", 1}}))));
  EXPECT_EQ(recent.at(0).at("text"), "recorded 19");
}

}  // namespace
}  // namespace kavel
