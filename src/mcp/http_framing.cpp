#include "mcp/internal/http_framing.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "core/strings.h"

namespace kavel {
namespace {

constexpr std::string_view kMethods[] = {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
constexpr std::size_t kMaxChunkLineBytes = 4096;  // a chunk's size and its extensions

HeadRead refused(int status) { return {ReadProgress::refused, status, {}}; }
BodyStep refused_body(int status, std::size_t used) { return {ReadProgress::refused, status, used}; }

struct Line {
  std::string_view text;  // without its line end
  std::size_t next;       // where the next line starts
};

// The line starting at `at`; none while its end has not arrived.
std::optional<Line> line_at(std::string_view bytes, std::size_t at) {
  const auto end = bytes.find('\n', at);
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view text = bytes.substr(at, end - at);
  if (text.ends_with('\r')) text.remove_suffix(1);
  return Line{text, end + 1};
}

bool is_token(std::string_view text) {
  constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  return !text.empty() && std::ranges::all_of(text, [&](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kSymbols.find(c) != kSymbols.npos;
  });
}

bool is_field_value(std::string_view text) {
  return std::ranges::all_of(text, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte == '\t' || (byte >= 0x20 && byte != 0x7f);
  });
}

std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The non-empty elements of a comma-separated field value, trimmed.
template <class Use>
void for_each_element(std::string_view list, Use&& use) {
  while (!list.empty()) {
    const auto comma = list.find(',');
    if (const auto element = trim_blanks(list.substr(0, comma)); !element.empty()) use(element);
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
}

// Decimal digits as a number; anything past kMaxBodyBytes reads as kMaxBodyBytes + 1. None when
// the text is not one or more digits.
std::optional<std::size_t> parse_length(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::size_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min(value * 10 + static_cast<std::size_t>(c - '0'), kMaxBodyBytes + 1);
  }
  return value;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "METHOD target HTTP/1.x"; 0 when it is one, else the status that refuses it.
int parse_request_line(std::string_view line, RequestHead& head, bool& http10) {
  const auto first = line.find(' ');
  const auto last = line.rfind(' ');
  if (first == std::string_view::npos || first == last) return 400;
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, last - first - 1);
  const std::string_view version = line.substr(last + 1);
  if (std::ranges::find(kMethods, method) == std::end(kMethods)) return 400;
  const auto visible = [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7f; };
  if (target.empty() || !std::ranges::all_of(target, visible)) return 400;
  if (version != "HTTP/1.1" && version != "HTTP/1.0") return 400;
  http10 = version == "HTTP/1.0";
  head.method = method;
  head.target = target;
  return 0;
}

// "name: value" with the value trimmed; none for a malformed line (a folded continuation line,
// white space before the colon, control characters).
std::optional<std::pair<std::string, std::string>> parse_field(std::string_view line) {
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || !is_token(line.substr(0, colon))) return std::nullopt;
  const std::string_view value = trim_blanks(line.substr(colon + 1));
  if (!is_field_value(value)) return std::nullopt;
  return std::pair{std::string(line.substr(0, colon)), std::string(value)};
}

// The body's framing and the connection's fate from the fields; 0, or the status that refuses a
// request whose body cannot be told apart from what follows it.
int settle_framing(RequestHead& head, bool http10) {
  std::vector<std::string_view> codings;
  bool has_codings = false;
  std::optional<std::size_t> length;
  bool bad_length = false;
  bool close = false;
  bool keep_alive = false;
  for (const auto& [name, value] : head.headers) {
    if (equals_ignoring_ascii_case(name, "transfer-encoding")) {
      has_codings = true;
      for_each_element(value, [&](std::string_view coding) { codings.push_back(coding); });
    } else if (equals_ignoring_ascii_case(name, "content-length")) {
      bool any = false;
      for_each_element(value, [&](std::string_view element) {
        any = true;
        const auto parsed = parse_length(element);
        if (!parsed || (length && *length != *parsed)) bad_length = true;
        length = parsed;
      });
      bad_length = bad_length || !any;
    } else if (equals_ignoring_ascii_case(name, "connection")) {
      for_each_element(value, [&](std::string_view option) {
        close = close || equals_ignoring_ascii_case(option, "close");
        keep_alive = keep_alive || equals_ignoring_ascii_case(option, "keep-alive");
      });
    } else if (equals_ignoring_ascii_case(name, "expect")) {
      head.expect_continue = equals_ignoring_ascii_case(value, "100-continue");
    }
  }
  if (bad_length) return 400;
  if (has_codings) {
    // Both framings at once is how one request is smuggled inside another.
    if (length || http10 || codings.empty() || !equals_ignoring_ascii_case(codings.back(), "chunked")) return 400;
    if (codings.size() > 1) return 501;
    head.framing = BodyFraming::chunked;
  } else if (length) {
    if (*length > kMaxBodyBytes) return 413;
    head.framing = *length > 0 ? BodyFraming::length : BodyFraming::none;
    head.content_length = *length;
  }
  // With neither field a request has no body, whatever its method: the next bytes are the next
  // request.
  head.keep_alive = !close && (!http10 || keep_alive);
  return 0;
}

}  // namespace

HeadRead read_request_head(std::string_view bytes) {
  const auto request_line = line_at(bytes, 0);
  if (!request_line) return bytes.size() > kMaxRequestLineBytes ? refused(414) : HeadRead{};
  if (request_line->next > kMaxRequestLineBytes) return refused(414);
  HeadRead read{ReadProgress::done, 0, {}};
  RequestHead& head = read.head;
  bool http10 = false;
  if (const int status = parse_request_line(request_line->text, head, http10)) return refused(status);
  for (std::size_t at = request_line->next;;) {
    const auto line = line_at(bytes, at);
    const std::size_t fields_bytes = (line ? line->next : bytes.size()) - request_line->next;
    if (fields_bytes > kMaxHeaderBytes) return refused(431);
    if (!line) return {};
    at = line->next;
    if (line->text.empty()) {
      head.size = at;
      break;
    }
    if (head.headers.size() == kMaxHeaderFields) return refused(431);
    auto field = parse_field(line->text);
    if (!field) return refused(400);
    head.headers.push_back(*std::move(field));
  }
  if (const int status = settle_framing(head, http10)) return refused(status);
  return read;
}

BodyStep read_chunked_body(ChunkedBody& body, std::string_view bytes) {
  using Stage = ChunkedBody::Stage;
  BodyStep step;
  // Byte by byte outside the data, keeping no partial line: a body trickled in one byte at a
  // time costs no more than one sent at once.
  while (step.used < bytes.size()) {
    if (body.stage == Stage::data) {
      const std::size_t take = std::min(body.chunk_left, bytes.size() - step.used);
      body.data.append(bytes.substr(step.used, take));
      step.used += take;
      body.chunk_left -= take;
      if (body.chunk_left == 0) body.stage = Stage::data_end;
      continue;
    }
    const char c = bytes[step.used++];
    switch (body.stage) {
      case Stage::size_line:
        if (++body.line_bytes > kMaxChunkLineBytes) return refused_body(400, step.used);
        if (c == '\n') {
          if (body.size_digits == 0) return refused_body(400, step.used);
          if (body.chunk_left > kMaxBodyBytes - body.data.size()) return refused_body(413, step.used);
          body.stage = body.chunk_left > 0 ? Stage::data : Stage::trailer;
          body.size_digits = 0;
          body.line_bytes = 0;
          body.in_extension = false;
        } else if (const int digit = hex_digit(c); !body.in_extension && digit >= 0) {
          body.chunk_left = std::min(body.chunk_left * 16 + static_cast<std::size_t>(digit), kMaxBodyBytes + 1);
          ++body.size_digits;
        } else if (body.size_digits > 0 && (c == ';' || c == ' ' || c == '\t' || c == '\r')) {
          body.in_extension = true;  // extensions are read past
        } else if (!body.in_extension) {
          return refused_body(400, step.used);
        }
        break;
      case Stage::data_end:
        // CR LF, or a bare LF.
        if (c == '\n') {
          body.stage = Stage::size_line;
          body.line_bytes = 0;
        } else if (c != '\r' || body.line_bytes++ > 0) {
          return refused_body(400, step.used);
        }
        break;
      case Stage::trailer:
        // Trailer fields are read past, within the bounds of a head; an empty line ends them.
        if (++body.trailer_bytes > kMaxHeaderBytes) return refused_body(431, step.used);
        if (c == '\n' && !body.trailer_line_has_content) {
          step.progress = ReadProgress::done;
          return step;
        }
        body.trailer_line_has_content = c != '\n' && (body.trailer_line_has_content || c != '\r');
        break;
      case Stage::data:
        break;
    }
  }
  return step;
}

}  // namespace kavel
