#include "mcp/internal/jsonrpc.h"

#include <gtest/gtest.h>

#include "mcp/internal/tools.h"
#include "mcp_fixture.h"

namespace kavel {
namespace {

using nlohmann::json;

struct MethodCase {
  std::string method;
  json params;
  json id;
  std::string reply;
};

class McpMethods : public testing::McpFixture {};

TEST_F(McpMethods, AnswerEachMethodWithSortedCompactReplies) {
  const MethodCase cases[] = {
      {"ping", json::object(), 7, R"({"id":7,"jsonrpc":"2.0","result":{}})"},
      {"notifications/initialized", json::object(), nullptr, R"({"id":null,"jsonrpc":"2.0","result":{}})"},
      {"initialize", {{"protocolVersion", "2099-01-01"}}, "init",
       R"({"id":"init","jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":false}},)"
       R"("protocolVersion":"2024-11-05","serverInfo":{"name":"kavel-desktop-mcp","version":"0.2.0"}}})"},
      {"Ping", json::object(), 1, R"({"error":{"code":-32601,"message":"Method not found: Ping"},"id":1,"jsonrpc":"2.0"})"},
      {"tools/List", json::object(), 1,
       R"({"error":{"code":-32601,"message":"Method not found: tools/List"},"id":1,"jsonrpc":"2.0"})"},
      {"", json::object(), nullptr, R"({"error":{"code":-32601,"message":"Method not found: "},"id":null,"jsonrpc":"2.0"})"},
      {"tools/call", json::object(), 2, R"({"error":{"code":-32601,"message":"Tool not found: "},"id":2,"jsonrpc":"2.0"})"},
      {"tools/call", {{"name", 5}}, 2, R"({"error":{"code":-32601,"message":"Tool not found: "},"id":2,"jsonrpc":"2.0"})"},
      {"tools/call", json::array({"get_status"}), 2,
       R"({"error":{"code":-32601,"message":"Tool not found: "},"id":2,"jsonrpc":"2.0"})"},
      // No arguments: the tool's defaults.
      {"tools/call", {{"name", "get_recent_dictations"}}, 3,
       R"({"id":3,"jsonrpc":"2.0","result":{"content":[{"text":"[]","type":"text"}],"isError":false}})"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mcp_json_text(handle_mcp_jsonrpc(c.method, c.params, c.id)), c.reply) << c.method;
    EXPECT_EQ(handle_mcp_jsonrpc_text(c.method, c.params, c.id), c.reply) << c.method;
  }
  EXPECT_EQ(handle_mcp_jsonrpc("tools/list", json::object(), 4).at("result").at("tools"), mcp_tool_list());
}

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(McpMessage, ParsesOneValueNestedBelow128Levels) {
  EXPECT_TRUE(parse_mcp_message(nested(127)));
  EXPECT_FALSE(parse_mcp_message(nested(128)));
  EXPECT_FALSE(parse_mcp_message(nested(100000)));
  EXPECT_TRUE(parse_mcp_message(R"({"a":)" + nested(126) + "}"));
  EXPECT_FALSE(parse_mcp_message(R"({"a":)" + nested(127) + "}"));
  EXPECT_TRUE(parse_mcp_message("{\"id\":1} \r\n\t"));
  EXPECT_FALSE(parse_mcp_message("{\"id\":1} x"));
  EXPECT_FALSE(parse_mcp_message("{} {}"));
  EXPECT_FALSE(parse_mcp_message(""));
  EXPECT_FALSE(parse_mcp_message("{\"method\":\"p\xffng\"}"));
  EXPECT_FALSE(parse_mcp_message("{\"method\":\"ping\"} // comment"));
}

TEST(McpMessage, RefusesANulByteOrAByteOrderMarkAroundAValue) {
  using namespace std::string_literals;
  const std::string ping = R"({"id":1,"method":"ping"})";
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* label;
    std::string body;
  } refused[] = {
      {"mark before", bom + ping},
      {"mark after", ping + bom},
      {"NUL after", ping + "\0"s},
      {"NUL and more after", ping + "\0junk"s},
      {"NUL before", "\0"s + ping},
      {"NUL inside a string", R"({"id":1,"method":"pi)" + "\0"s + R"(ng"})"},
      {"mark and NUL", bom + ping + "\0"s},
  };
  for (const auto& c : refused) EXPECT_FALSE(parse_mcp_message(c.body)) << c.label;
  // The same character inside a string is text like any other.
  EXPECT_TRUE(parse_mcp_message(R"({"id":")" + bom + R"(","method":"ping"})"));
}

// An array of `count` - 1 numbers: `count` values with the array itself.
std::string values(std::size_t count) {
  std::string out = "[0";
  for (std::size_t i = 2; i < count; ++i) out += ",0";
  return out + "]";
}

TEST(McpMessage, ParsesAtMostTenThousandValues) {
  EXPECT_TRUE(parse_mcp_message(values(10000)));
  EXPECT_FALSE(parse_mcp_message(values(10001)));
  EXPECT_TRUE(parse_mcp_message(R"({"id":)" + values(9998) + R"(,"method":"ping"})"));  // keys are not values
  EXPECT_FALSE(parse_mcp_message(R"({"id":)" + values(9999) + R"(,"method":"ping"})"));
  EXPECT_FALSE(parse_mcp_message(values(500000)));
}

}  // namespace
}  // namespace kavel
