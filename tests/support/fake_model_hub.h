#pragma once
// A fake model hub on 127.0.0.1: a small HTTP/1.1 server on raw sockets that serves files from
// memory with byte ranges, and misbehaves on demand the ways a real server or network can.
// (cpp-httplib re-slices whatever a handler answers by the request's Range, so it cannot send a
// wrong range or ignore one.) Each connection serves one request and closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

namespace kavel::test_support {

enum class HubMode {
  Normal,       // 200, or 206 for "Range: bytes=N-"; 416 "bytes */L" when N >= L
  IgnoreRange,  // always 200 with the whole file
  WrongOffset,  // a range request gets a 206 that starts at byte 0
  DropAfter,    // announces the full length, sends `limit` body bytes, closes
  CloseEarly,   // no Content-Length: sends `limit` body bytes and closes (the head is honest)
  Overlong,     // no Content-Length: sends the body and `limit` extra bytes, then closes
  Stall,        // sends `limit` body bytes, waits for release(), then sends the rest
  SilentHead,   // reads the request, waits for release() before it answers at all, then as Normal
  LongHeader,   // as Normal with one more header line of `limit` bytes
  Endless,      // no Content-Length: repeats the file until the client leaves (or `limit` bytes)
  EndlessChunked,  // the same in chunked transfer coding
  Status,       // answers `status` with an empty body
};

struct HubRequest {
  std::string target;
  std::map<std::string, std::string> headers;  // names lower-cased

  std::optional<std::string> header(const std::string& name) const {
    const auto found = headers.find(name);
    if (found == headers.end()) return std::nullopt;
    return found->second;
  }
};

class FakeModelHub {
 public:
  FakeModelHub() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }

  ~FakeModelHub() {
    stopping_ = true;
    release();
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    acceptor_.join();
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return open_connections_ == 0; });
  }

  FakeModelHub(const FakeModelHub&) = delete;
  FakeModelHub& operator=(const FakeModelHub&) = delete;

  std::string base_url() const { return fmt::format("http://127.0.0.1:{}", port_); }

  // Serves `body` at `path` (e.g. "/ggerganov/whisper.cpp/resolve/main/ggml-base.bin").
  void serve(const std::string& path, std::string body) {
    std::lock_guard lock(mutex_);
    files_[path] = std::make_shared<const std::string>(std::move(body));
  }

  void set_mode(HubMode mode, std::uint64_t limit = 0, int status = 200) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
    limit_ = limit;
    status_ = status;
    released_ = false;
  }

  // Lets a stalled reply go on.
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    released_changed_.notify_all();
  }

  std::vector<HubRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void accept_loop() {
    while (!stopping_) {
      const int client = ::accept(listener_, nullptr, nullptr);
      if (client < 0) return;
      std::lock_guard lock(mutex_);
      ++open_connections_;
      std::thread([this, client] {
        serve_connection(client);
        ::close(client);
        std::lock_guard done(mutex_);
        --open_connections_;
        idle_.notify_all();
      }).detach();
    }
  }

  static bool send_all(int socket, std::string_view data) {
    while (!data.empty()) {
      const ssize_t sent = ::send(socket, data.data(), data.size(), MSG_NOSIGNAL);
      if (sent <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // The body again and again, until the client stops reading or `limit` bytes are out (a bound
  // on the test, not on the client under test).
  static void send_endlessly(int socket, std::string_view body, std::uint64_t limit, bool chunked) {
    if (body.empty()) return;
    const std::string piece = chunked ? fmt::format("{:x}\r\n{}\r\n", body.size(), body) : std::string(body);
    for (std::uint64_t sent = 0; sent < limit; sent += body.size()) {
      if (!send_all(socket, piece)) return;
    }
    if (chunked) send_all(socket, "0\r\n\r\n");
  }

  static std::optional<HubRequest> read_request(int socket) {
    std::string buffer;
    char block[4096];
    while (buffer.find("\r\n\r\n") == std::string::npos) {
      const ssize_t got = ::recv(socket, block, sizeof block, 0);
      if (got <= 0) return std::nullopt;
      buffer.append(block, static_cast<std::size_t>(got));
    }
    HubRequest request;
    std::string_view text(buffer);
    text = text.substr(0, text.find("\r\n\r\n"));
    const auto line_end = text.find("\r\n");
    const std::string_view request_line = text.substr(0, line_end);
    const auto first_space = request_line.find(' ');
    const auto second_space = request_line.find(' ', first_space + 1);
    request.target = std::string(request_line.substr(first_space + 1, second_space - first_space - 1));
    std::string_view rest = line_end == std::string_view::npos ? std::string_view() : text.substr(line_end + 2);
    while (!rest.empty()) {
      const auto end = rest.find("\r\n");
      const std::string_view line = rest.substr(0, end);
      const auto colon = line.find(':');
      if (colon != std::string_view::npos) {
        std::string name(line.substr(0, colon));
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        request.headers[name] = std::string(value);
      }
      if (end == std::string_view::npos) break;
      rest.remove_prefix(end + 2);
    }
    return request;
  }

  static std::optional<std::uint64_t> range_start(const HubRequest& request) {
    const auto range = request.header("range");
    if (!range || !range->starts_with("bytes=")) return std::nullopt;
    return std::stoull(range->substr(6));
  }

  static std::string head(int status, std::string_view reason, const std::vector<std::string>& headers) {
    std::string out = fmt::format("HTTP/1.1 {} {}\r\nConnection: close\r\n", status, reason);
    for (const auto& header : headers) out += header + "\r\n";
    return out + "\r\n";
  }

  void wait_for_release() {
    std::unique_lock lock(mutex_);
    released_changed_.wait(lock, [this] { return released_ || stopping_.load(); });
  }

  void serve_connection(int socket) {
    auto request = read_request(socket);
    if (!request) return;
    std::shared_ptr<const std::string> file;
    HubMode mode;
    std::uint64_t limit;
    int status;
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(*request);
      const auto found = files_.find(request->target);
      if (found != files_.end()) file = found->second;
      mode = mode_;
      limit = limit_;
      status = status_;
    }
    if (mode == HubMode::SilentHead) {
      wait_for_release();
      mode = HubMode::Normal;
    }
    if (mode == HubMode::Status) {
      send_all(socket, head(status, "Status", {"Content-Length: 0"}));
      return;
    }
    if (!file) {
      send_all(socket, head(404, "Not Found", {"Content-Length: 0"}));
      return;
    }
    const std::string_view body(*file);
    const std::uint64_t size = body.size();
    std::uint64_t first = range_start(*request).value_or(0);
    const bool ranged = range_start(*request).has_value() && mode != HubMode::IgnoreRange;
    if (!ranged) first = 0;
    if (ranged && first >= size) {
      send_all(socket, head(416, "Range Not Satisfiable", {fmt::format("Content-Range: bytes */{}", size), "Content-Length: 0"}));
      return;
    }
    if (mode == HubMode::WrongOffset && ranged) first = 0;
    std::vector<std::string> headers;
    if (ranged) headers.push_back(fmt::format("Content-Range: bytes {}-{}/{}", first, size - 1, size));
    if (mode == HubMode::LongHeader) headers.push_back("X-Filler: " + std::string(limit, 'x'));
    const bool close_delimited = mode == HubMode::CloseEarly || mode == HubMode::Overlong || mode == HubMode::Endless;
    if (mode == HubMode::EndlessChunked) {
      headers.push_back("Transfer-Encoding: chunked");
    } else if (!close_delimited) {
      headers.push_back(fmt::format("Content-Length: {}", size - first));
    }
    if (!send_all(socket, head(ranged ? 206 : 200, ranged ? "Partial Content" : "OK", headers))) return;
    std::string_view rest = body.substr(first);
    switch (mode) {
      case HubMode::DropAfter:
      case HubMode::CloseEarly:
        send_all(socket, rest.substr(0, std::min<std::uint64_t>(limit, rest.size())));
        return;
      case HubMode::Overlong:
        if (send_all(socket, rest)) send_all(socket, std::string(limit, 'x'));
        return;
      case HubMode::Endless:
      case HubMode::EndlessChunked:
        send_endlessly(socket, rest, limit, mode == HubMode::EndlessChunked);
        return;
      case HubMode::Stall: {
        const auto head_part = rest.substr(0, std::min<std::uint64_t>(limit, rest.size()));
        if (!send_all(socket, head_part)) return;
        wait_for_release();
        send_all(socket, rest.substr(head_part.size()));
        return;
      }
      default:
        send_all(socket, rest);
        return;
    }
  }

  int listener_ = -1;
  std::uint16_t port_ = 0;
  std::thread acceptor_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::condition_variable released_changed_;
  std::condition_variable idle_;
  int open_connections_ = 0;
  std::map<std::string, std::shared_ptr<const std::string>> files_;
  std::vector<HubRequest> requests_;
  HubMode mode_ = HubMode::Normal;
  std::uint64_t limit_ = 0;
  int status_ = 200;
  bool released_ = false;
};

}  // namespace kavel::test_support
