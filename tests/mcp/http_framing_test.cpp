#include "mcp/internal/http_framing.h"

#include <gtest/gtest.h>

#include <string>

namespace kavel {
namespace {

TEST(McpRequestHead, ReadsTheFramingAndTheConnectionsFateOrRefuses) {
  struct Case {
    const char* label;
    std::string bytes;
    ReadProgress progress;
    int status;
    BodyFraming framing;
    bool keep_alive;
  };
  using enum ReadProgress;
  using enum BodyFraming;
  const Case cases[] = {
      {"plain GET", "GET /health HTTP/1.1\r\nHost: x\r\n\r\n", done, 0, none, true},
      {"bare line ends", "GET /health HTTP/1.1\nHost: x\n\n", done, 0, none, true},
      {"not ended yet", "GET /health HTTP/1.1\r\nHost: x\r\n", needs_more, 0, none, true},
      {"asks to close", "GET / HTTP/1.1\r\nConnection: Keep-Alive, CLOSE\r\n\r\n", done, 0, none, false},
      {"HTTP/1.0", "GET / HTTP/1.0\r\n\r\n", done, 0, none, false},
      {"HTTP/1.0 kept alive", "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", done, 0, none, true},
      {"length", "POST / HTTP/1.1\r\nContent-Length: 12\r\n\r\n", done, 0, length, true},
      {"length zero", "POST / HTTP/1.1\r\nContent-Length: 0\r\n\r\n", done, 0, none, true},
      {"length at the cap", "POST / HTTP/1.1\r\nContent-Length: 1048576\r\n\r\n", done, 0, length, true},
      {"chunked, any case", "PUT / HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n", done, 0, chunked, true},
      {"POST without length", "POST / HTTP/1.1\r\n\r\n", done, 0, none, true},
      {"DELETE without length", "DELETE / HTTP/1.1\r\n\r\n", done, 0, none, true},
      {"length over the cap", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", refused, 413, none, true},
      {"empty length", "POST / HTTP/1.1\r\nContent-Length:\r\n\r\n", refused, 400, none, true},
      {"chunked in HTTP/1.0", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", refused, 400, none, true},
      {"unknown method", "BREW / HTTP/1.1\r\n\r\n", refused, 400, none, true},
      {"lower-case method", "get / HTTP/1.1\r\n\r\n", refused, 400, none, true},
      {"two spaces", "GET  / HTTP/1.1\r\n\r\n", refused, 400, none, true},
      {"control byte in the target", "GET /a\x01 HTTP/1.1\r\n\r\n", refused, 400, none, true},
      {"other version", "GET / HTTP/2.0\r\n\r\n", refused, 400, none, true},
      {"space before the colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", refused, 400, none, true},
      {"folded line", "GET / HTTP/1.1\r\nX-A: 1\r\n  2\r\n\r\n", refused, 400, none, true},
      {"bare CR in a value", "GET / HTTP/1.1\r\nX-A: 1\r2\r\n\r\n", refused, 400, none, true},
      {"line without a colon", "GET / HTTP/1.1\r\nHost\r\n\r\n", refused, 400, none, true},
      {"long line not ended", "GET /" + std::string(kMaxRequestLineBytes, 'a'), refused, 414, none, true},
      {"fields not ended, over the cap", "GET / HTTP/1.1\r\nX: " + std::string(kMaxHeaderBytes, 'a'), refused, 431, none,
       true},
  };
  for (const auto& c : cases) {
    const HeadRead read = read_request_head(c.bytes);
    EXPECT_EQ(read.progress, c.progress) << c.label;
    EXPECT_EQ(read.status, c.status) << c.label;
    if (read.progress != done) continue;
    EXPECT_EQ(read.head.framing, c.framing) << c.label;
    EXPECT_EQ(read.head.keep_alive, c.keep_alive) << c.label;
    EXPECT_EQ(read.head.size, c.bytes.size()) << c.label;
  }
}

TEST(McpRequestHead, KeepsTargetAndFieldsAsSentWithValuesTrimmed) {
  const std::string bytes =
      "POST /mcp?x=1 HTTP/1.1\r\nauthorization:  Bearer abc \t\r\nX-Empty:\r\nContent-Length: 4, 4\r\n\r\nbody";
  const HeadRead read = read_request_head(bytes);
  ASSERT_EQ(read.progress, ReadProgress::done);
  EXPECT_EQ(read.head.method, "POST");
  EXPECT_EQ(read.head.target, "/mcp?x=1");
  EXPECT_EQ(read.head.headers, (McpHeaders{{"authorization", "Bearer abc"}, {"X-Empty", ""}, {"Content-Length", "4, 4"}}));
  EXPECT_EQ(read.head.content_length, 4u);
  EXPECT_EQ(read.head.size, bytes.size() - 4);
}

// Feeds `bytes` in pieces of `piece` bytes, as they would arrive, dropping what each step used.
BodyStep feed_chunked(ChunkedBody& body, const std::string& bytes, std::size_t piece) {
  std::string pending;
  BodyStep step;
  for (std::size_t at = 0; at < bytes.size() && step.progress == ReadProgress::needs_more; at += piece) {
    pending += bytes.substr(at, piece);
    step = read_chunked_body(body, pending);
    pending.erase(0, step.used);
  }
  return step;
}

TEST(McpChunkedBody, DecodesWhateverThePiecesTheBytesArriveIn) {
  struct Case {
    const char* label;
    std::string bytes;
    ReadProgress progress;
    int status;
    std::string data;
  };
  using enum ReadProgress;
  const Case cases[] = {
      {"two chunks", "5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", done, 0, "hello world"},
      {"extensions, trailer, bare line ends", "5;a=b\nhello\nA \r\n0123456789\r\n0\r\nX-Sum: 1\r\n\r\n", done, 0,
       "hello0123456789"},
      {"no last chunk yet", "5\r\nhello\r\n", needs_more, 0, "hello"},
      {"no size", ";x\r\nhello\r\n", refused, 400, ""},
      {"not hexadecimal", "5g\r\nhello\r\n", refused, 400, ""},
      {"data longer than its size", "3\r\nhello\r\n", refused, 400, "hel"},
      {"over the cap", "100001\r\n", refused, 413, ""},
      {"size line too long", "5;" + std::string(5000, 'x') + "\r\n", refused, 400, ""},
      {"trailer too large", "0\r\nX: " + std::string(kMaxHeaderBytes, 'a') + "\r\n\r\n", refused, 431, ""},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, c.bytes.size()}) {
      ChunkedBody body;
      const BodyStep step = feed_chunked(body, c.bytes, piece);
      EXPECT_EQ(step.progress, c.progress) << c.label << ", pieces of " << piece;
      EXPECT_EQ(step.status, c.status) << c.label << ", pieces of " << piece;
      EXPECT_EQ(body.data, c.data) << c.label << ", pieces of " << piece;
    }
  }
}

TEST(McpChunkedBody, StopsWhereTheBodyEnds) {
  ChunkedBody body;
  const BodyStep step = read_chunked_body(body, "2\r\nhi\r\n0\r\n\r\nGET /next HTTP/1.1\r\n");
  EXPECT_EQ(step.progress, ReadProgress::done);
  EXPECT_EQ(step.used, 12u);
}

}  // namespace
}  // namespace kavel
