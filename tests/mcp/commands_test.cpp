#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "loopback.h"
#include "mcp/mcp.h"
#include "mcp_fixture.h"
#include "settings/internal/settings_json.h"
#include "settings/settings.h"

namespace kavel {
namespace {

class McpCommands : public testing::McpFixture {
 protected:
  void SetUp() override {
    McpFixture::SetUp();
    port_ = testing::free_loopback_port();
    testing::change_registered_settings([this](AppSettings& s) {
      s = default_settings();
      s.mcp_port = port_;
    });
  }
  void TearDown() override {
    stop_mcp_server();
    testing::change_registered_settings([](AppSettings& s) { s = default_settings(); });
    McpFixture::TearDown();
  }

  static CommandResult call(std::string_view name, nlohmann::json args = nlohmann::json::object()) {
    const auto commands = mcp_commands();
    const auto row = std::ranges::find(commands, name, &CommandSpec::name);
    const IpcPayload payload{std::move(args)};
    return row->run(IpcArgs{name, payload});
  }

  CommandReply info(bool running, const std::string& token) const {
    CommandReply out = CommandReply::object();
    out["is_running"] = running;
    out["port"] = port_;
    out["token"] = token;
    out["endpoint_url"] = fmt::format("http://127.0.0.1:{}/mcp", port_);
    return out;
  }

  std::optional<AppSettings> saved_settings() const {
    std::ifstream in(config_dir() / "settings.json");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto saved = parse_settings(text);
    if (!saved) return std::nullopt;
    return *saved;
  }

  std::optional<bool> saved_choice() const {
    auto saved = saved_settings();
    if (!saved) return std::nullopt;
    return saved->mcp_server_enabled;
  }

  std::uint16_t port_ = 0;
};

TEST_F(McpCommands, InfoOnANewInstallationMakesAndSavesTheToken) {
  const auto reply = call("get_mcp_server_info");
  ASSERT_TRUE(reply);
  ASSERT_TRUE(stored_token());
  EXPECT_EQ(stored_token()->size(), 64u);
  EXPECT_EQ(reply->dump(), info(false, *stored_token()).dump());
}

TEST_F(McpCommands, ToggleSavesTheChoiceAndStartsOrStopsTheServer) {
  store_token();
  EXPECT_EQ(call("toggle_mcp_server", {{"enabled", true}}).value(), info(true, std::string(testing::kToken)));
  EXPECT_EQ(saved_choice(), true);
  EXPECT_EQ(call("toggle_mcp_server", {{"enabled", true}}).value(), info(true, std::string(testing::kToken)));

  EXPECT_EQ(call("toggle_mcp_server", {{"enabled", false}}).value(), info(false, std::string(testing::kToken)));
  EXPECT_EQ(saved_choice(), false);
  EXPECT_EQ(call("get_mcp_server_info").value()["is_running"], false);
  // Off then on at once: the listener was closed by the stop.
  EXPECT_EQ(call("toggle_mcp_server", {{"enabled", true}}).value()["is_running"], true);
}

TEST_F(McpCommands, ToggleOnAPortTakenElsewhereFailsButKeepsTheChoice) {
  const int other = testing::listen_on("127.0.0.1", port_, false);
  ASSERT_GE(other, 0);
  testing::change_registered_settings([](AppSettings& s) { s.mcp_server_enabled = false; });
  EXPECT_EQ(call("toggle_mcp_server", {{"enabled", true}}),
            std::unexpected(fmt::format("Failed to bind MCP server to 127.0.0.1:{}: Address already in use", port_)));
  EXPECT_EQ(saved_choice(), true);
  EXPECT_FALSE(mcp_server_is_running());
  ::close(other);
}

// The page changes the port: saved, and a running server answers on the new port only.
TEST_F(McpCommands, PortChangeIsSavedAndMovesARunningServer) {
  store_token();
  ASSERT_TRUE(call("toggle_mcp_server", {{"enabled", true}}));
  const std::uint16_t old_port = port_;
  port_ = testing::free_loopback_port();
  EXPECT_EQ(call("update_mcp_port", {{"port", port_}}).value(), info(true, std::string(testing::kToken)));
  ASSERT_TRUE(saved_settings());
  EXPECT_EQ(saved_settings()->mcp_port, port_);
  EXPECT_THAT(testing::http_exchange(port_, fmt::format("GET /health HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", port_)),
              ::testing::Optional(::testing::StartsWith("HTTP/1.1 200 OK")));
  EXPECT_FALSE(testing::http_exchange(old_port, "GET /health HTTP/1.1\r\n\r\n"));

  // A stopped server only has its port saved.
  ASSERT_TRUE(call("toggle_mcp_server", {{"enabled", false}}));
  port_ = testing::free_loopback_port();
  EXPECT_EQ(call("update_mcp_port", {{"port", port_}}).value(), info(false, std::string(testing::kToken)));
  EXPECT_EQ(saved_settings()->mcp_port, port_);
}

TEST_F(McpCommands, PortChangeRefusesPortsOutsideTheRangeAndReportsATakenOne) {
  store_token();
  for (const std::uint64_t bad : {0ULL, 65536ULL, 70000ULL}) {
    EXPECT_EQ(call("update_mcp_port", {{"port", bad}}), std::unexpected(std::string("The MCP port must be a number from 1 to 65535")))
        << bad;
  }
  EXPECT_EQ(call("get_mcp_server_info").value()["port"], port_);

  ASSERT_TRUE(call("toggle_mcp_server", {{"enabled", true}}));
  const std::uint16_t taken = testing::free_loopback_port();
  const int other = testing::listen_on("127.0.0.1", taken, false);
  ASSERT_GE(other, 0);
  EXPECT_EQ(call("update_mcp_port", {{"port", taken}}),
            std::unexpected(fmt::format("Failed to bind MCP server to 127.0.0.1:{}: Address already in use", taken)));
  // The server goes on where it was, and neither the settings nor their file changed.
  EXPECT_TRUE(mcp_server_is_running());
  EXPECT_THAT(testing::http_exchange(port_, fmt::format("GET /health HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n\r\n", port_)),
              ::testing::Optional(::testing::StartsWith("HTTP/1.1 200 OK")));
  EXPECT_EQ(call("get_mcp_server_info").value(), info(true, std::string(testing::kToken)));
  ASSERT_TRUE(saved_settings());
  EXPECT_EQ(saved_settings()->mcp_port, port_);
  EXPECT_EQ(saved_settings()->mcp_server_enabled, true);
  ::close(other);
}

TEST_F(McpCommands, RegenerateReplacesTheTokenThatInfoShows) {
  const auto first = call("regenerate_mcp_token_cmd").value().get<std::string>();
  const auto second = call("regenerate_mcp_token_cmd").value().get<std::string>();
  EXPECT_NE(first, second);
  EXPECT_EQ(stored_token(), second);
  EXPECT_EQ(call("get_mcp_server_info").value()["token"], second);
}

}  // namespace
}  // namespace kavel
