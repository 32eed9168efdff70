#pragma once
// Blocking HTTP client on libcurl. Every call is independent and may run on any thread.
// TLS peers are always verified. Only http and https URLs are fetched (redirects included).
// Error texts are libcurl's descriptions and never contain the request address, headers or
// body, since those carry keys and tokens; for the same reason nothing here logs.
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kavel {

struct HttpHeader {
  std::string name;
  std::string value;
};
using HttpHeaders = std::vector<HttpHeader>;

// The value of the first header with this name (ASCII case-insensitive).
std::optional<std::string_view> find_header(const HttpHeaders& headers, std::string_view name);

// The transfer fails when fewer than `bytes_per_second` arrive per second for `period`.
struct LowSpeedLimit {
  std::uint32_t bytes_per_second = 1;
  std::chrono::seconds period{30};
};

struct HttpRequest {
  std::string url;
  HttpHeaders headers;  // sent in this order after the client's own
  std::optional<std::chrono::milliseconds> connect_timeout;
  std::optional<std::chrono::milliseconds> timeout;  // the whole exchange, body included
  std::optional<LowSpeedLimit> low_speed_limit;
  int max_redirects = 10;  // 0: a redirect is returned as the response
};

// Status and headers are those of the final response after redirects.
struct HttpResponse {
  int status = 0;
  HttpHeaders headers;
  std::string body;
};
using HttpResult = std::expected<HttpResponse, std::string>;

struct FormField {
  std::string name;
  std::string value;
};

// One part of a multipart/form-data body. A part with a file name is a file part; its
// content type defaults to application/octet-stream.
struct MultipartPart {
  std::string name;
  std::string data;
  std::string file_name;
  std::string content_type;
};

HttpResult http_get(const HttpRequest& request);
// Content-Type application/json; the body is the compact serialisation.
HttpResult http_post_json(const HttpRequest& request, const nlohmann::json& body);
HttpResult http_post_json(const HttpRequest& request, const nlohmann::ordered_json& body);
// Content-Type application/x-www-form-urlencoded; fields in the given order.
HttpResult http_post_form(const HttpRequest& request, std::span<const FormField> fields);
// Content-Type multipart/form-data; parts in the given order.
HttpResult http_post_multipart(const HttpRequest& request, std::span<const MultipartPart> parts);

// The application/x-www-form-urlencoded serialisation of the WHATWG URL Standard: a space
// becomes "+", every byte but ASCII letters, digits and "*-._" is percent-encoded.
std::string form_urlencode(std::span<const FormField> fields);

// --- Streamed download ---

struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::optional<std::uint64_t> complete_length;  // absent for "*"
};

struct DownloadHead {
  int status = 0;
  HttpHeaders headers;
  std::optional<std::uint64_t> content_length;
  std::optional<ContentRange> content_range;
  // The complete length L of an unsatisfied range ("Content-Range: bytes */L", sent with 416).
  std::optional<std::uint64_t> unsatisfied_range_length;
};

enum class DownloadEnd {
  Complete,      // 2xx and the whole body was delivered
  Stopped,       // a callback returned false; the transfer was aborted
  ErrorStatus,   // the final status was not 2xx; no body was delivered
  HeadTooLarge,  // a line of the response's head exceeded libcurl's bound (100 KB); nothing was delivered
};

struct DownloadResult {
  DownloadEnd end = DownloadEnd::Complete;
  DownloadHead head;
  std::uint64_t bytes_delivered = 0;
};

// Called once with the final response's head before any body byte; false stops the transfer.
using DownloadHeadFn = std::function<bool(const DownloadHead&)>;
// Called with each piece of a 2xx body as it arrives; false stops the transfer.
using DownloadChunkFn = std::function<bool(std::string_view chunk)>;
// Asked all along the transfer, at least once a second also while nothing arrives (a server
// that stalls before its head or in the body); false stops the transfer.
using DownloadGoOnFn = std::function<bool()>;

// GET streamed piece by piece. A `range_start` above 0 asks for the bytes from that offset on
// ("Range: bytes=N-"); whether the server honoured it shows in the head's status (206 with a
// Content-Range, or 200 with the whole file). Network failures are errors; a stop is not, and
// neither is a head refused for its size.
std::expected<DownloadResult, std::string> http_download(const HttpRequest& request, std::uint64_t range_start,
                                                         const DownloadChunkFn& on_chunk,
                                                         const DownloadHeadFn& on_head = {},
                                                         const DownloadGoOnFn& go_on = {});

// The IANA-registered reason phrase of a status code ("Not Found"); empty when unassigned.
std::string_view reason_phrase(int status);

}  // namespace kavel
