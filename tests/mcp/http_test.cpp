#include "mcp/internal/http.h"

#include <gtest/gtest.h>

#include "mcp_fixture.h"

namespace kavel {
namespace {

constexpr std::uint16_t kPort = 4321;
const std::string kAuth = "Bearer " + std::string(testing::kToken);
const std::string kUnauthorized =
    R"({"error":{"code":-32000,"message":"Unauthorized: Missing or invalid Authorization Bearer token"},"jsonrpc":"2.0"})";
const std::string kProbe = R"({"server":"kavel-desktop-mcp","status":"ok","version":"0.2.0"})";
const std::string kPing = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
const std::string kPong = R"({"id":1,"jsonrpc":"2.0","result":{}})";

struct RequestCase {
  const char* label;
  McpHttpRequest request;
  int status;
  std::string body;  // with Content-Type "application/json" unless empty
};

class McpHttp : public testing::McpFixture {};

TEST_F(McpHttp, RoutesProbesChecksOriginAndTokenThenAnswersJsonRpc) {
  store_token();
  const RequestCase cases[] = {
      {"health probe", {"/health", {}, ""}, 200, kProbe},
      {"ping probe, any body", {"/ping", {}, "junk"}, 200, kProbe},
      {"probe with a query", {"/health?x=1", {}, ""}, 401, kUnauthorized},
      {"probe with a trailing slash", {"/ping/", {}, ""}, 401, kUnauthorized},
      {"probe in other case", {"/Health", {}, ""}, 401, kUnauthorized},
      {"no header", {"/mcp", {}, kPing}, 401, kUnauthorized},
      {"lower-case name, trailing spaces", {"/mcp", {{"authorization", kAuth + "  \t"}}, kPing}, 200, kPong},
      {"lower-case scheme", {"/mcp", {{"Authorization", "bearer " + std::string(testing::kToken)}}, kPing}, 401,
       kUnauthorized},
      {"scheme alone", {"/mcp", {{"Authorization", "Bearer"}}, kPing}, 401, kUnauthorized},
      {"other scheme", {"/mcp", {{"Authorization", "Basic " + std::string(testing::kToken)}}, kPing}, 401, kUnauthorized},
      {"token prefix", {"/mcp", {{"Authorization", kAuth.substr(0, kAuth.size() - 1)}}, kPing}, 401, kUnauthorized},
      {"token plus a byte", {"/mcp", {{"Authorization", kAuth + "0"}}, kPing}, 401, kUnauthorized},
      {"second header authorizes",
       {"/mcp", {{"Authorization", "Bearer wrong"}, {"AUTHORIZATION", kAuth}}, kPing}, 200, kPong},
      {"root path", {"/", {{"Authorization", kAuth}}, kPing}, 200, kPong},
      {"empty body", {"/mcp", {{"Authorization", kAuth}}, ""}, 200,
       R"({"error":{"code":-32700,"message":"Parse error"},"jsonrpc":"2.0"})"},
      {"batch", {"/mcp", {{"Authorization", kAuth}}, "[" + kPing + "]"}, 200,
       R"({"error":{"code":-32601,"message":"Method not found: "},"id":null,"jsonrpc":"2.0"})"},
      {"text id", {"/mcp", {{"Authorization", kAuth}}, R"({"id":"a-1","method":"ping"})"}, 200,
       R"({"id":"a-1","jsonrpc":"2.0","result":{}})"},
      {"no id", {"/mcp", {{"Authorization", kAuth}}, R"({"method":"ping","params":[]})"}, 200,
       R"({"id":null,"jsonrpc":"2.0","result":{}})"},
      {"fraction id", {"/mcp", {{"Authorization", kAuth}}, R"({"id":2.5,"method":"ping"})"}, 200,
       R"({"id":2.5,"jsonrpc":"2.0","result":{}})"},
      {"method not a text", {"/mcp", {{"Authorization", kAuth}}, R"({"id":1,"method":7})"}, 200,
       R"({"error":{"code":-32601,"message":"Method not found: "},"id":1,"jsonrpc":"2.0"})"},
      {"own origin", {"/mcp", {{"Origin", "http://localhost:4321"}, {"Authorization", kAuth}}, kPing}, 200, kPong},
      {"own origin by address", {"/mcp", {{"origin", "http://127.0.0.1:4321"}, {"Authorization", kAuth}}, kPing}, 200,
       kPong},
      {"own origin by IPv6 address", {"/mcp", {{"Origin", "http://[::1]:4321"}, {"Authorization", kAuth}}, kPing}, 200,
       kPong},
      {"own origin over HTTPS", {"/mcp", {{"Origin", "https://localhost:4321"}, {"Authorization", kAuth}}, kPing}, 403, ""},
      {"own origin with a path", {"/mcp", {{"Origin", "http://localhost:4321/"}, {"Authorization", kAuth}}, kPing}, 403, ""},
      {"byte-order mark before the body", {"/mcp", {{"Authorization", kAuth}}, "\xEF\xBB\xBF" + kPing}, 200,
       R"({"error":{"code":-32700,"message":"Parse error"},"jsonrpc":"2.0"})"},
      {"NUL byte after the body", {"/mcp", {{"Authorization", kAuth}}, kPing + std::string(1, '\0')}, 200,
       R"({"error":{"code":-32700,"message":"Parse error"},"jsonrpc":"2.0"})"},
      {"foreign origin", {"/mcp", {{"Origin", "http://evil.example:4321"}, {"Authorization", kAuth}}, kPing}, 403, ""},
      {"other port", {"/mcp", {{"Origin", "http://127.0.0.1:4322"}, {"Authorization", kAuth}}, kPing}, 403, ""},
      {"foreign origin on a probe", {"/health", {{"Origin", "null"}}, ""}, 403, ""},
      {"own host", {"/mcp", {{"Host", "127.0.0.1:4321"}, {"Authorization", kAuth}}, kPing}, 200, kPong},
      {"own host by name, any case", {"/mcp", {{"host", "LocalHost:4321"}, {"Authorization", kAuth}}, kPing}, 200, kPong},
      {"own host by IPv6 address", {"/mcp", {{"Host", "[::1]:4321"}, {"Authorization", kAuth}}, kPing}, 200, kPong},
      {"foreign host", {"/mcp", {{"Host", "evil.example:4321"}, {"Authorization", kAuth}}, kPing}, 403, ""},
      {"foreign host, no port", {"/mcp", {{"Host", "evil.example"}, {"Authorization", kAuth}}, kPing}, 403, ""},
      {"loopback name as a prefix", {"/mcp", {{"Host", "localhost.evil.example:4321"}, {"Authorization", kAuth}}, kPing},
       403, ""},
      {"own host, no port", {"/mcp", {{"Host", "127.0.0.1"}, {"Authorization", kAuth}}, kPing}, 403, ""},
      {"own host, other port", {"/mcp", {{"Host", "localhost:4322"}, {"Authorization", kAuth}}, kPing}, 403, ""},
      {"a second, foreign host",
       {"/mcp", {{"Host", "localhost:4321"}, {"Host", "evil.example:4321"}, {"Authorization", kAuth}}, kPing}, 403, ""},
      {"foreign host on a probe", {"/health", {{"Host", "evil.example:4321"}}, ""}, 403, ""},
  };
  for (const auto& c : cases) {
    const McpHttpReply reply = handle_mcp_request(c.request, kPort);
    EXPECT_EQ(reply.status, c.status) << c.label;
    EXPECT_EQ(reply.body, c.body) << c.label;
    EXPECT_EQ(reply.content_type, c.body.empty() ? std::nullopt : std::optional<std::string>("application/json"))
        << c.label;
  }
}

TEST_F(McpHttp, ProbesNeverMakeATokenAndTheFirstOtherRequestDoes) {
  EXPECT_EQ(handle_mcp_request({"/health", {}, ""}, kPort).status, 200);
  EXPECT_FALSE(stored_token());
  EXPECT_EQ(handle_mcp_request({"/mcp", {}, kPing}, kPort).status, 401);
  ASSERT_TRUE(stored_token());
  EXPECT_EQ(stored_token()->size(), 64u);
}

TEST_F(McpHttp, ASavedTokenIsInForceAtTheNextRequest) {
  store_token();
  EXPECT_EQ(handle_mcp_request({"/mcp", {{"Authorization", kAuth}}, kPing}, kPort).status, 200);
  save_mcp_token(std::string(64, 'f'));
  EXPECT_EQ(handle_mcp_request({"/mcp", {{"Authorization", kAuth}}, kPing}, kPort).status, 401);
  EXPECT_EQ(handle_mcp_request({"/mcp", {{"Authorization", "Bearer " + std::string(64, 'f')}}, kPing}, kPort).status,
            200);
}

}  // namespace
}  // namespace kavel
