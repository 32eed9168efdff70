#include "core/http.h"

#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using kavel::DownloadEnd;
using kavel::HttpRequest;

std::string file_body() {
  std::string body(100'000, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 7 % 251);
  return body;
}

HttpRequest request_to(std::string url) {
  HttpRequest request;
  request.url = std::move(url);
  return request;
}

// What a handler saw of the last request.
struct Received {
  std::string content_type;
  std::string body;
  httplib::Headers headers;
  std::vector<httplib::MultipartFormData> parts;
  int count = 0;
};

// A cpp-httplib server on 127.0.0.1 with an ephemeral port, serving the routes the tests use.
class HttpTest : public testing::Test {
 protected:
  void SetUp() override {
    add_routes();
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(1ms);
  }

  void TearDown() override {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    release_.notify_all();
    server_.stop();
    thread_.join();
  }

  std::string url(std::string_view path) const { return fmt::format("http://127.0.0.1:{}{}", port_, path); }
  HttpRequest request(std::string_view path) const { return request_to(url(path)); }

  Received received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

  void record(const httplib::Request& req) {
    std::lock_guard lock(mutex_);
    received_.content_type = req.get_header_value("Content-Type");
    received_.body = req.body;
    received_.headers = req.headers;
    ++received_.count;
  }

  // Blocks a handler until the test ends, standing in for a server that stopped answering.
  void stall() {
    std::unique_lock lock(mutex_);
    release_.wait_for(lock, 30s, [this] { return released_; });
  }

  void add_routes() {
    server_.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.status = 201;
      res.set_header("X-Reply", "yes");
      res.set_content("received", "text/plain");
    });
    server_.Get("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      record(req);
      res.set_content("ok", "text/plain");
    });
    server_.Post("/upload", [this](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) {
      std::vector<httplib::MultipartFormData> parts;
      reader(
          [&](const httplib::MultipartFormData& part) {
            parts.push_back(part);
            return true;
          },
          [&](const char* data, std::size_t length) {
            parts.back().content.append(data, length);
            return true;
          });
      record(req);
      std::lock_guard lock(mutex_);
      received_.parts = parts;
      res.set_content("done", "text/plain");
    });
    server_.Get("/file", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(file_body(), "application/octet-stream");
    });
    server_.Get("/redirect", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/file", 302);
      res.set_content("moved", "text/plain");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("nope", "text/plain");
    });
    server_.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
        const std::string chunk(16 * 1024, 'x');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    server_.Get("/stall", [this](const httplib::Request&, httplib::Response& res) {
      stall();
      res.set_content("late", "text/plain");
    });
    server_.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [this](std::size_t offset, httplib::DataSink& sink) {
        if (offset == 0) return sink.write("0123456789", 10);
        stall();
        return false;
      });
    });
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable release_;
  bool released_ = false;
  Received received_;
};

TEST_F(HttpTest, JsonPostArrivesAsSentAndTheResponseIsRead) {
  const nlohmann::ordered_json body = {
      {"model", "whisper"}, {"messages", {{{"role", "user"}, {"content", "h\xC3\xA9llo \"q\""}}}}, {"n", 2}};
  const auto response = kavel::http_post_json(request("/echo"), body);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(kavel::find_header(response->headers, "x-reply"), "yes");
  EXPECT_EQ(response->body, "received");
  EXPECT_EQ(received().content_type, "application/json");
  EXPECT_EQ(received().body, body.dump());
}

TEST_F(HttpTest, JsonThatCannotBeSerialisedIsAnErrorAndNothingIsSent) {
  const nlohmann::json body = {{"text", "bad \xFF byte"}};
  const auto response = kavel::http_post_json(request("/echo"), body);
  ASSERT_FALSE(response);
  EXPECT_EQ(received().count, 0);
}

TEST_F(HttpTest, FormPostIsUrlEncodedInFieldOrder) {
  const kavel::FormField fields[] = {{"grant_type", "refresh_token"}, {"refresh_token", "a b+c&d=\xC3\xA9/~*-._"}};
  const auto response = kavel::http_post_form(request("/echo"), fields);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(received().content_type, "application/x-www-form-urlencoded");
  EXPECT_EQ(received().body, "grant_type=refresh_token&refresh_token=a+b%2Bc%26d%3D%C3%A9%2F%7E*-._");
}

TEST_F(HttpTest, MultipartPartsArriveInTheCallersOrder) {
  // Over a megabyte, so libcurl negotiates "Expect: 100-continue" as it does for real uploads.
  const std::string wav = std::string("RIFF\0\0\0\0WAVE\xFF", 13) + file_body() + std::string(1'500'000, '\0');
  const kavel::MultipartPart parts[] = {
      {"model", "whisper-large-v3", "", ""},
      {"file", wav, "dictation.wav", "audio/wav"},
      {"blob", "raw", "b.bin", ""},
      {"response_format", "text", "", ""},
  };
  const auto response = kavel::http_post_multipart(request("/upload"), parts);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->body, "done");
  const auto got = received();
  EXPECT_TRUE(got.content_type.starts_with("multipart/form-data; boundary=")) << got.content_type;
  ASSERT_EQ(got.parts.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(parts[i].name);
    EXPECT_EQ(got.parts[i].name, parts[i].name);
    EXPECT_TRUE(got.parts[i].content == parts[i].data);
    EXPECT_EQ(got.parts[i].filename, parts[i].file_name);
  }
  EXPECT_EQ(got.parts[1].content_type, "audio/wav");
  EXPECT_EQ(got.parts[2].content_type, "application/octet-stream");
}

TEST_F(HttpTest, ExtraHeadersArriveWithAGet) {
  auto req = request("/echo");
  req.headers = {{"Authorization", "Bearer token-123"}, {"X-Trace", "a: b"}};
  const auto response = kavel::http_get(req);
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, "ok");
  const auto got = received();
  ASSERT_EQ(got.headers.count("Authorization"), 1u);
  ASSERT_EQ(got.headers.count("X-Trace"), 1u);
  EXPECT_EQ(got.headers.find("Authorization")->second, "Bearer token-123");
  EXPECT_EQ(got.headers.find("X-Trace")->second, "a: b");
}

TEST_F(HttpTest, HeaderTextThatWouldSplitTheRequestIsRefused) {
  const std::vector<kavel::HttpHeaders> bad = {
      {{"X-Note", "ok\r\nX-Injected: 1"}},
      {{"Bad Name", "v"}},
  };
  for (const auto& headers : bad) {
    auto req = request("/echo");
    req.headers = headers;
    EXPECT_FALSE(kavel::http_get(req));
  }
  const kavel::MultipartPart part{"file", "x", "a.wav\r\nX-Injected: 1", ""};
  EXPECT_FALSE(kavel::http_post_multipart(request("/upload"), std::span(&part, 1)));
  EXPECT_EQ(received().count, 0);
}

struct RangeCase {
  std::uint64_t range_start;
  int status;
  std::optional<std::uint64_t> content_length;
  std::optional<kavel::ContentRange> content_range;
};

TEST_F(HttpTest, DownloadStreamsTheBodyAndResumesAtTheRangeOffset) {
  const std::string body = file_body();
  const RangeCase cases[] = {
      {0, 200, 100'000, std::nullopt},
      {1'000, 206, 99'000, kavel::ContentRange{1'000, 99'999, 100'000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range_start);
    std::string data;
    std::vector<int> head_statuses;
    const auto result = kavel::http_download(
        request("/file"), c.range_start,
        [&](std::string_view chunk) {
          EXPECT_EQ(head_statuses.size(), 1u);  // the head comes first
          data.append(chunk);
          return true;
        },
        [&](const kavel::DownloadHead& head) {
          head_statuses.push_back(head.status);
          return true;
        });
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->end, DownloadEnd::Complete);
    EXPECT_EQ(head_statuses, std::vector<int>{c.status});
    EXPECT_EQ(result->head.status, c.status);
    EXPECT_EQ(result->head.content_length, c.content_length);
    ASSERT_EQ(result->head.content_range.has_value(), c.content_range.has_value());
    if (c.content_range) {
      EXPECT_EQ(result->head.content_range->first, c.content_range->first);
      EXPECT_EQ(result->head.content_range->last, c.content_range->last);
      EXPECT_EQ(result->head.content_range->complete_length, c.content_range->complete_length);
    }
    EXPECT_EQ(result->bytes_delivered, data.size());
    EXPECT_TRUE(data == body.substr(c.range_start));
  }
}

TEST_F(HttpTest, DownloadFollowsRedirectsWithoutDeliveringTheRedirectBody) {
  std::string data;
  const auto result = kavel::http_download(request("/redirect"), 0, [&](std::string_view chunk) {
    data.append(chunk);
    return true;
  });
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->head.status, 200);
  EXPECT_FALSE(kavel::find_header(result->head.headers, "Location"));
  EXPECT_TRUE(data == file_body());
}

TEST_F(HttpTest, ACallbackThatReturnsFalseStopsTheTransferWithoutAnError) {
  int chunks = 0;
  const auto stop_at_first_chunk = kavel::http_download(request("/endless"), 0, [&](std::string_view) {
    ++chunks;
    return false;
  });
  ASSERT_TRUE(stop_at_first_chunk) << stop_at_first_chunk.error();
  EXPECT_EQ(stop_at_first_chunk->end, DownloadEnd::Stopped);
  EXPECT_EQ(chunks, 1);
  EXPECT_GT(stop_at_first_chunk->bytes_delivered, 0u);

  chunks = 0;
  const auto stop_at_head = kavel::http_download(
      request("/endless"), 0,
      [&](std::string_view) {
        ++chunks;
        return true;
      },
      [](const kavel::DownloadHead&) { return false; });
  ASSERT_TRUE(stop_at_head) << stop_at_head.error();
  EXPECT_EQ(stop_at_head->end, DownloadEnd::Stopped);
  EXPECT_EQ(chunks, 0);
}

TEST_F(HttpTest, AnErrorStatusEndsTheDownloadWithoutDeliveringItsBody) {
  bool got_chunk = false;
  const auto result = kavel::http_download(request("/missing"), 0, [&](std::string_view) {
    got_chunk = true;
    return true;
  });
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->end, DownloadEnd::ErrorStatus);
  EXPECT_EQ(result->head.status, 404);
  EXPECT_FALSE(got_chunk);
}

TEST_F(HttpTest, AnExceptionFromACallbackReachesTheCaller) {
  const auto throwing = [](std::string_view) -> bool { throw std::runtime_error("disk full"); };
  EXPECT_THROW(kavel::http_download(request("/file"), 0, throwing), std::runtime_error);
}

struct SlowCase {
  const char* path;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<kavel::LowSpeedLimit> low_speed_limit;
  const char* error_part;
};

TEST_F(HttpTest, AServerThatStallsTriggersTheConfiguredLimit) {
  const SlowCase cases[] = {
      {"/stall", 300ms, std::nullopt, "timed out"},
      {"/trickle", std::nullopt, kavel::LowSpeedLimit{1'000, 1s}, "too slow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto req = request(c.path);
    req.timeout = c.timeout;
    req.low_speed_limit = c.low_speed_limit;
    const auto response = kavel::http_get(req);
    ASSERT_FALSE(response);
    EXPECT_NE(response.error().find(c.error_part), std::string::npos) << response.error();
  }
}

// A loopback port that nothing listens on.
int closed_port() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

TEST(Http, RefusedConnectionIsAnErrorThatDoesNotEchoTheAddress) {
  const auto request = request_to(fmt::format("http://127.0.0.1:{}/v1/token?key=SECRET-KEY", closed_port()));
  const auto response = kavel::http_get(request);
  ASSERT_FALSE(response);
  EXPECT_FALSE(response.error().empty());
  EXPECT_EQ(response.error().find("SECRET"), std::string::npos) << response.error();
  EXPECT_FALSE(kavel::http_download(request, 0, [](std::string_view) { return true; }));
}

TEST(Http, OnlyHttpAndHttpsUrlsAreFetched) {
  const auto response = kavel::http_get(request_to("file:///etc/hostname"));
  EXPECT_FALSE(response);
}

TEST(Http, ReasonPhrasesFollowTheRegistry) {
  const std::pair<int, std::string_view> cases[] = {
      {100, "Continue"},          {200, "OK"},
      {206, "Partial Content"},   {308, "Permanent Redirect"},
      {400, "Bad Request"},       {401, "Unauthorized"},
      {404, "Not Found"},         {413, "Content Too Large"},
      {416, "Range Not Satisfiable"}, {422, "Unprocessable Content"},
      {429, "Too Many Requests"}, {451, "Unavailable For Legal Reasons"},
      {503, "Service Unavailable"}, {511, "Network Authentication Required"},
      {306, ""}, {418, ""}, {499, ""}, {599, ""}, {99, ""}, {600, ""}, {-1, ""},
  };
  for (const auto& [status, phrase] : cases) EXPECT_EQ(kavel::reason_phrase(status), phrase) << status;
}

}  // namespace
