#include "core/http.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <array>
#include <charconv>
#include <exception>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "core/strings.h"

namespace kavel {
namespace {

// --- Text helpers for header syntax (ASCII by definition, so no Unicode tables) ---

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (!is_token_char(c)) return false;
  }
  return true;
}

// CR or LF would end the header line and let the rest pose as further headers; NUL would cut
// the text short inside libcurl.
bool is_safe_field_text(std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

std::string_view trim_ows(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

std::optional<std::uint64_t> parse_decimal(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "bytes first-last/complete" or "bytes first-last/*"; an unsatisfied range ("bytes */n")
// names no bytes and gives nothing.
std::optional<ContentRange> parse_content_range(std::string_view text) {
  constexpr std::string_view kUnit = "bytes ";
  if (text.size() < kUnit.size() || !equals_ignoring_ascii_case(text.substr(0, kUnit.size()), kUnit)) return std::nullopt;
  text.remove_prefix(kUnit.size());
  const auto dash = text.find('-');
  const auto slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || dash > slash) return std::nullopt;
  const auto first = parse_decimal(text.substr(0, dash));
  const auto last = parse_decimal(text.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  ContentRange range{*first, *last, std::nullopt};
  const auto complete = text.substr(slash + 1);
  if (complete != "*") {
    range.complete_length = parse_decimal(complete);
    if (!range.complete_length || *range.complete_length <= *last) return std::nullopt;
  }
  return range;
}

// "bytes */complete": the form a 416 uses to tell the representation's length.
std::optional<std::uint64_t> parse_unsatisfied_range(std::string_view text) {
  constexpr std::string_view kPrefix = "bytes */";
  if (text.size() < kPrefix.size() || !equals_ignoring_ascii_case(text.substr(0, kPrefix.size()), kPrefix)) return std::nullopt;
  return parse_decimal(text.substr(kPrefix.size()));
}

// --- libcurl plumbing ---

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

std::expected<void, std::string> ensure_curl_initialised() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) return std::unexpected(std::string(curl_easy_strerror(result)));
  return {};
}

// One request in the making: the handle and everything it points at, kept alive together.
struct Exchange {
  std::unique_ptr<CURL, EasyDeleter> easy;
  std::unique_ptr<curl_slist, ListDeleter> header_list;
  std::unique_ptr<curl_mime, MimeDeleter> mime;
  std::array<char, CURL_ERROR_SIZE> error{};
  HttpHeaders response_headers;
  bool head_complete = false;  // the latest response's head has reached its empty line
  CURLcode setup = CURLE_OK;   // first failed option, reported by perform()

  template <typename T>
  void set(CURLoption option, T value) {
    if (setup == CURLE_OK) setup = curl_easy_setopt(easy.get(), option, value);
  }
};

// Collects the header lines of the latest response; a status line starts a new response, so
// only the final one's headers remain after redirects and interim 1xx replies.
std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    exchange.response_headers.clear();
    exchange.head_complete = false;
  } else if (line == "\r\n" || line == "\n") {
    exchange.head_complete = true;
  } else if (const auto colon = line.find(':'); colon != std::string_view::npos && colon > 0) {
    exchange.response_headers.push_back(
        {std::string(line.substr(0, colon)), std::string(trim_ows(line.substr(colon + 1)))});
  }
  return size * count;
}

// libcurl takes a head line of at most 100 KB; a longer one fails the transfer as "out of
// memory" (7.x) or "too large" (8.6 on), although nothing ran short: the server's answer is at fault.
bool head_line_too_long(const Exchange& exchange, CURLcode code) {
  if (exchange.head_complete) return false;
#if LIBCURL_VERSION_NUM >= 0x080600
  if (code == CURLE_TOO_LARGE) return true;
#endif
  return code == CURLE_OUT_OF_MEMORY;
}

std::size_t append_to_string(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

std::expected<void, std::string> add_headers(Exchange& exchange, std::span<const HttpHeader> headers) {
  for (const auto& header : headers) {
    if (!is_token(header.name)) return std::unexpected(std::string("Invalid HTTP header name"));
    if (!is_safe_field_text(header.value)) {
      return std::unexpected(fmt::format("Invalid value for HTTP header {}", header.name));
    }
    // "Name;" is libcurl's way to send a header with an empty value.
    const std::string line = header.value.empty() ? header.name + ";" : header.name + ": " + header.value;
    curl_slist* extended = curl_slist_append(exchange.header_list.get(), line.c_str());
    if (extended == nullptr) return std::unexpected(std::string(curl_easy_strerror(CURLE_OUT_OF_MEMORY)));
    exchange.header_list.release();
    exchange.header_list.reset(extended);
  }
  return {};
}

// On the heap: libcurl keeps pointers to its error buffer and header list.
std::expected<std::unique_ptr<Exchange>, std::string> open_exchange(const HttpRequest& request,
                                                                    std::span<const HttpHeader> own_headers) {
  if (auto ready = ensure_curl_initialised(); !ready) return std::unexpected(ready.error());
  auto owned = std::make_unique<Exchange>();
  Exchange& exchange = *owned;
  exchange.easy.reset(curl_easy_init());
  if (!exchange.easy) return std::unexpected(std::string("Failed to initialise the HTTP client"));
  if (auto added = add_headers(exchange, own_headers); !added) return std::unexpected(added.error());
  if (auto added = add_headers(exchange, request.headers); !added) return std::unexpected(added.error());

  exchange.set(CURLOPT_ERRORBUFFER, exchange.error.data());
  exchange.set(CURLOPT_URL, request.url.c_str());
  exchange.set(CURLOPT_NOSIGNAL, 1L);  // signals and threads do not mix
  exchange.set(CURLOPT_PROTOCOLS_STR, "http,https");
  exchange.set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  exchange.set(CURLOPT_SSL_VERIFYPEER, 1L);
  exchange.set(CURLOPT_SSL_VERIFYHOST, 2L);
  exchange.set(CURLOPT_FOLLOWLOCATION, request.max_redirects > 0 ? 1L : 0L);
  exchange.set(CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects));
  if (request.connect_timeout) exchange.set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connect_timeout->count()));
  if (request.timeout) exchange.set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout->count()));
  if (request.low_speed_limit) {
    exchange.set(CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(request.low_speed_limit->bytes_per_second));
    exchange.set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.low_speed_limit->period.count()));
  }
  exchange.set(CURLOPT_HEADERFUNCTION, on_header_line);
  exchange.set(CURLOPT_HEADERDATA, &exchange);
  if (exchange.header_list) exchange.set(CURLOPT_HTTPHEADER, exchange.header_list.get());
  return owned;
}

std::string describe_failure(const Exchange& exchange, CURLcode code) {
  const std::string_view detail(exchange.error.data());
  return detail.empty() ? std::string(curl_easy_strerror(code)) : std::string(detail);
}

// A failed option is reported as the transfer's failure, without a transfer.
CURLcode run(Exchange& exchange) {
  if (exchange.setup != CURLE_OK) return exchange.setup;
  return curl_easy_perform(exchange.easy.get());
}

std::expected<void, std::string> perform(Exchange& exchange) {
  const CURLcode code = run(exchange);
  if (code != CURLE_OK) return std::unexpected(describe_failure(exchange, code));
  return {};
}

int response_status(const Exchange& exchange) {
  long status = 0;
  curl_easy_getinfo(exchange.easy.get(), CURLINFO_RESPONSE_CODE, &status);
  return static_cast<int>(status);
}

HttpResult perform_buffered(Exchange& exchange) {
  HttpResponse response;
  exchange.set(CURLOPT_WRITEFUNCTION, append_to_string);
  exchange.set(CURLOPT_WRITEDATA, &response.body);
  if (auto done = perform(exchange); !done) return std::unexpected(done.error());
  response.status = response_status(exchange);
  response.headers = std::move(exchange.response_headers);
  return response;
}

// POST of a body held in memory; `body` must outlive the call.
HttpResult post_body(const HttpRequest& request, std::string_view content_type, const std::string& body) {
  const HttpHeader own[] = {{"Content-Type", std::string(content_type)}};
  auto opened = open_exchange(request, own);
  if (!opened) return std::unexpected(opened.error());
  Exchange& exchange = **opened;
  exchange.set(CURLOPT_POST, 1L);
  exchange.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  exchange.set(CURLOPT_POSTFIELDS, body.data());
  return perform_buffered(exchange);
}

template <typename Json>
HttpResult post_json(const HttpRequest& request, const Json& body) {
  std::string text;
  try {
    text = body.dump();
  } catch (const nlohmann::json::exception& error) {
    return std::unexpected(fmt::format("Failed to serialise the JSON body: {}", error.what()));
  }
  return post_body(request, "application/json", text);
}

std::expected<void, std::string> add_part(curl_mime* mime, const MultipartPart& part) {
  if (!is_safe_field_text(part.name) || !is_safe_field_text(part.file_name) || !is_safe_field_text(part.content_type)) {
    return std::unexpected(std::string("Invalid multipart part: line break or NUL in its name, file name or content type"));
  }
  curl_mimepart* added = curl_mime_addpart(mime);
  if (added == nullptr) return std::unexpected(std::string(curl_easy_strerror(CURLE_OUT_OF_MEMORY)));
  CURLcode code = curl_mime_name(added, part.name.c_str());
  if (code == CURLE_OK) code = curl_mime_data(added, part.data.data(), part.data.size());
  if (code == CURLE_OK && !part.file_name.empty()) code = curl_mime_filename(added, part.file_name.c_str());
  // A file part without a stated type is sent as opaque bytes rather than guessed from its name.
  const std::string_view type =
      !part.content_type.empty() || part.file_name.empty() ? std::string_view(part.content_type) : "application/octet-stream";
  if (code == CURLE_OK && !type.empty()) code = curl_mime_type(added, std::string(type).c_str());
  if (code != CURLE_OK) return std::unexpected(fmt::format("Multipart part could not be built: {}", curl_easy_strerror(code)));
  return {};
}

// --- Streamed download ---

struct DownloadState {
  const DownloadChunkFn& on_chunk;
  const DownloadHeadFn& on_head;
  const DownloadGoOnFn& go_on;
  Exchange& exchange;
  bool head_delivered = false;
  DownloadResult result;
  std::exception_ptr failure;  // a callback's exception, rethrown once libcurl has returned
};

DownloadHead make_head(Exchange& exchange) {
  DownloadHead head;
  head.status = response_status(exchange);
  head.headers = exchange.response_headers;
  if (const auto length = find_header(head.headers, "Content-Length")) head.content_length = parse_decimal(*length);
  if (const auto range = find_header(head.headers, "Content-Range")) {
    head.content_range = parse_content_range(*range);
    head.unsatisfied_range_length = parse_unsatisfied_range(*range);
  }
  return head;
}

// Hands the head over once; false when the body must not be delivered.
bool deliver_head(DownloadState& state) {
  state.head_delivered = true;
  state.result.head = make_head(state.exchange);
  const bool wanted = !state.on_head || state.on_head(state.result.head);
  const int status = state.result.head.status;
  if (status < 200 || status > 299) {
    state.result.end = DownloadEnd::ErrorStatus;
    return false;
  }
  if (!wanted) state.result.end = DownloadEnd::Stopped;
  return wanted;
}

std::size_t on_download_data(char* data, std::size_t size, std::size_t count, void* user) {
  auto& state = *static_cast<DownloadState*>(user);
  const std::size_t length = size * count;
  try {
    if (!state.head_delivered && !deliver_head(state)) return CURL_WRITEFUNC_ERROR;
    state.result.bytes_delivered += length;
    if (!state.on_chunk(std::string_view(data, length))) {
      state.result.end = DownloadEnd::Stopped;
      return CURL_WRITEFUNC_ERROR;
    }
  } catch (...) {
    // An exception must not unwind through libcurl's C frames.
    state.failure = std::current_exception();
    return CURL_WRITEFUNC_ERROR;
  }
  return length;
}

// libcurl's progress callback, which it calls while it waits for data as well as when data comes.
int on_download_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& state = *static_cast<DownloadState*>(user);
  try {
    if (state.go_on()) return 0;
    state.result.end = DownloadEnd::Stopped;
  } catch (...) {
    state.failure = std::current_exception();
  }
  return 1;
}

}  // namespace

std::optional<std::string_view> find_header(const HttpHeaders& headers, std::string_view name) {
  for (const auto& header : headers) {
    if (equals_ignoring_ascii_case(header.name, name)) return header.value;
  }
  return std::nullopt;
}

std::string form_urlencode(std::span<const FormField> fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  const auto append_encoded = [&out](std::string_view text) {
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
          c == '.' || c == '_') {
        out.push_back(c);
      } else if (c == ' ') {
        out.push_back('+');
      } else {
        out.push_back('%');
        out.push_back(kHex[byte >> 4]);
        out.push_back(kHex[byte & 0x0F]);
      }
    }
  };
  for (const auto& field : fields) {
    if (!out.empty()) out.push_back('&');
    append_encoded(field.name);
    out.push_back('=');
    append_encoded(field.value);
  }
  return out;
}

HttpResult http_get(const HttpRequest& request) {
  auto opened = open_exchange(request, {});
  if (!opened) return std::unexpected(opened.error());
  Exchange& exchange = **opened;
  exchange.set(CURLOPT_HTTPGET, 1L);
  return perform_buffered(exchange);
}

HttpResult http_post_json(const HttpRequest& request, const nlohmann::json& body) { return post_json(request, body); }
HttpResult http_post_json(const HttpRequest& request, const nlohmann::ordered_json& body) { return post_json(request, body); }

HttpResult http_post_form(const HttpRequest& request, std::span<const FormField> fields) {
  return post_body(request, "application/x-www-form-urlencoded", form_urlencode(fields));
}

HttpResult http_post_multipart(const HttpRequest& request, std::span<const MultipartPart> parts) {
  auto opened = open_exchange(request, {});
  if (!opened) return std::unexpected(opened.error());
  Exchange& exchange = **opened;
  exchange.mime.reset(curl_mime_init(exchange.easy.get()));
  if (!exchange.mime) return std::unexpected(std::string(curl_easy_strerror(CURLE_OUT_OF_MEMORY)));
  for (const auto& part : parts) {
    if (auto added = add_part(exchange.mime.get(), part); !added) return std::unexpected(added.error());
  }
  exchange.set(CURLOPT_MIMEPOST, exchange.mime.get());
  return perform_buffered(exchange);
}

std::expected<DownloadResult, std::string> http_download(const HttpRequest& request, std::uint64_t range_start,
                                                         const DownloadChunkFn& on_chunk, const DownloadHeadFn& on_head,
                                                         const DownloadGoOnFn& go_on) {
  auto opened = open_exchange(request, {});
  if (!opened) return std::unexpected(opened.error());
  Exchange& exchange = **opened;
  DownloadState state{on_chunk, on_head, go_on, exchange, false, {}, {}};
  exchange.set(CURLOPT_HTTPGET, 1L);
  if (range_start > 0) exchange.set(CURLOPT_RANGE, fmt::format("{}-", range_start).c_str());
  exchange.set(CURLOPT_BUFFERSIZE, 64L * 1024);
  exchange.set(CURLOPT_WRITEFUNCTION, on_download_data);
  exchange.set(CURLOPT_WRITEDATA, &state);
  if (go_on) {
    exchange.set(CURLOPT_XFERINFOFUNCTION, on_download_progress);
    exchange.set(CURLOPT_XFERINFODATA, &state);
    exchange.set(CURLOPT_NOPROGRESS, 0L);
  }
  const CURLcode code = run(exchange);
  if (state.failure) std::rethrow_exception(state.failure);
  // A callback's stop, or the head of an error status, aborts the transfer with a libcurl error.
  const bool ended_by_us = state.result.end != DownloadEnd::Complete;
  if (code != CURLE_OK && !ended_by_us) {
    if (!head_line_too_long(exchange, code)) return std::unexpected(describe_failure(exchange, code));
    state.result.end = DownloadEnd::HeadTooLarge;
    return std::move(state.result);
  }
  if (!state.head_delivered && !ended_by_us) deliver_head(state);  // a response without a body
  return std::move(state.result);
}

std::string_view reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 102: return "Processing";
    case 103: return "Early Hints";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 207: return "Multi-Status";
    case 208: return "Already Reported";
    case 226: return "IM Used";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Content";
    case 423: return "Locked";
    case 424: return "Failed Dependency";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    case 506: return "Variant Also Negotiates";
    case 507: return "Insufficient Storage";
    case 508: return "Loop Detected";
    case 510: return "Not Extended";
    case 511: return "Network Authentication Required";
    default: return {};
  }
}

}  // namespace kavel
