#pragma once
// HTTP/1.1 requests read from the bytes of a connection within fixed bounds, apart from any
// socket: the head (request line and header fields), then the body in its framing. Whatever a
// client sends, what is kept stays under these bounds and every fault has its status.
#include <cstddef>
#include <string>
#include <string_view>

#include "mcp/internal/http.h"

namespace kavel {

inline constexpr std::size_t kMaxRequestLineBytes = 8 * 1024;  // beyond: 414
inline constexpr std::size_t kMaxHeaderFields = 100;           // beyond: 431
inline constexpr std::size_t kMaxHeaderBytes = 64 * 1024;      // all field lines together; beyond: 431
inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;      // in every framing; beyond: 413

enum class BodyFraming {
  none,     // neither Content-Length nor Transfer-Encoding: a request without a body
  length,   // Content-Length
  chunked,  // Transfer-Encoding: chunked
};

struct RequestHead {
  std::string method;
  std::string target;
  McpHeaders headers;
  BodyFraming framing = BodyFraming::none;
  std::size_t content_length = 0;  // with BodyFraming::length
  bool keep_alive = true;          // the client lets the connection carry another request
  bool expect_continue = false;    // the client waits for "100 Continue" before sending its body
  std::size_t size = 0;            // bytes of the head, its closing empty line included
};

// How far a step of reading got: it needs more bytes, it is done, or the request is refused with
// `status`.
enum class ReadProgress { needs_more, done, refused };

struct HeadRead {
  ReadProgress progress = ReadProgress::needs_more;
  int status = 0;
  RequestHead head;
};

// The head at the start of `bytes` (a line may end with CRLF or a bare LF).
HeadRead read_request_head(std::string_view bytes);

// A chunked body as its bytes arrive, keeping only the data.
struct ChunkedBody {
  enum class Stage { size_line, data, data_end, trailer };
  Stage stage = Stage::size_line;
  std::size_t chunk_left = 0;  // the size being read, then the chunk's bytes still to come
  std::size_t size_digits = 0;
  bool in_extension = false;   // past the size, in the rest of its line
  std::size_t line_bytes = 0;  // of the size line, or of the line end after a chunk's data
  std::size_t trailer_bytes = 0;
  bool trailer_line_has_content = false;
  std::string data;
};

struct BodyStep {
  ReadProgress progress = ReadProgress::needs_more;
  int status = 0;
  std::size_t used = 0;  // bytes of the input taken, to be dropped before the next step
};

// Takes what it can of `bytes`, the body's next bytes.
BodyStep read_chunked_body(ChunkedBody& body, std::string_view bytes);

}  // namespace kavel
