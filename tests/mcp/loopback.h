#pragma once
// Raw loopback sockets for tests of the MCP listener: exact request bytes in, reply bytes out.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kavel::testing {

// A port that was free a moment ago (bound to port 0, then released).
inline std::uint16_t free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

inline sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Raises the soft limit on open files to at least `count` where the hard limit allows it; false
// when it does not.
inline bool raise_open_file_limit(rlim_t count) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur >= count) return true;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < count) return false;
  limit.rlim_cur = count;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

// A socket bound to `host`:`port` and listening, with SO_REUSEPORT when asked, else with
// SO_REUSEADDR (so that client sockets of earlier tests lingering on the port do not matter);
// -1 when the bind fails.
inline int listen_on(const char* host, std::uint16_t port, bool reuse_port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, reuse_port ? SO_REUSEPORT : SO_REUSEADDR, &yes, sizeof(yes));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  ::inet_pton(AF_INET, host, &address.sin_addr);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 1) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

inline int connect_to(const char* host, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  ::inet_pton(AF_INET, host, &address.sin_addr);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends `request` on a new connection and reads until the server closes it; none when the
// connection is refused.
inline std::optional<std::string> http_exchange(std::uint16_t port, const std::string& request, const char* host = "127.0.0.1") {
  const int fd = connect_to(host, port);
  if (fd < 0) return std::nullopt;
  timeval timeout{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
  for (std::size_t sent = 0; sent < request.size();) {
    const auto n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  std::string reply;
  char buffer[4096];
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return reply;
}

// One client connection that a test drives byte by byte, as a slow, pipelining or half-closing
// client would; every wait is bounded.
class LoopbackClient {
 public:
  // `send_stall`: how long send() waits for the server to take any bytes.
  explicit LoopbackClient(std::uint16_t port, std::chrono::seconds send_stall = std::chrono::seconds(5))
      : fd_(connect_to("127.0.0.1", port)) {
    timeval timeout{static_cast<time_t>(send_stall.count()), 0};
    if (fd_ >= 0) ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
  }
  LoopbackClient(LoopbackClient&& other) noexcept : fd_(std::exchange(other.fd_, -1)), pending_(std::move(other.pending_)) {}
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;
  ~LoopbackClient() {
    if (fd_ >= 0) ::close(fd_);
  }

  bool connected() const { return fd_ >= 0; }

  // False once the server no longer takes bytes (it closed, or `send_stall` without progress).
  bool send(std::string_view bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
      const auto n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  void end_sending() { ::shutdown(fd_, SHUT_WR); }

  // Everything the server sends until it closes the connection; none when `limit` passes first.
  std::optional<std::string> read_until_closed(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (receive_some(deadline)) {
    }
    if (!closed_) return std::nullopt;
    return std::exchange(pending_, {});
  }

  // One reply (an interim "100 Continue" counts as one), framed by its Content-Length; none when
  // the connection closes or `limit` passes before it is complete.
  std::optional<std::string> read_reply(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (const auto size = complete_reply_size(pending_)) {
        std::string reply = pending_.substr(0, *size);
        pending_.erase(0, *size);
        return reply;
      }
      if (!receive_some(deadline)) return std::nullopt;
    }
  }

  // The status line of the reply, the rest read and dropped until the server closes the
  // connection (a large reply is never held); empty when it does not come within `limit`.
  std::string read_status_line(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string first;
    while (receive_some(deadline)) {
      if (first.empty() && pending_.find("\r\n") != std::string::npos) first = pending_.substr(0, pending_.find("\r\n"));
      if (!first.empty()) pending_.clear();
    }
    return closed_ ? first : std::string();
  }

  // True when the server has sent nothing and kept the connection open, looking for `wait`.
  bool quiet_for(std::chrono::milliseconds wait) {
    pollfd entry{fd_, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(wait.count())) == 0;
  }

 private:
  static std::optional<std::size_t> complete_reply_size(std::string_view bytes) {
    const auto head_end = bytes.find("\r\n\r\n");
    if (head_end == std::string_view::npos) return std::nullopt;
    std::size_t length = 0;
    if (const auto at = bytes.substr(0, head_end).find("Content-Length: "); at != std::string_view::npos) {
      length = std::stoul(std::string(bytes.substr(at + 16, head_end - at - 16)));
    }
    if (bytes.size() < head_end + 4 + length) return std::nullopt;
    return head_end + 4 + length;
  }

  // Reads what arrives before `deadline`; false at the deadline or when the server has closed.
  bool receive_some(std::chrono::steady_clock::time_point deadline) {
    if (closed_) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd entry{fd_, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[16384];
    const auto n = ::recv(fd_, buffer, sizeof(buffer), 0);
    if (n <= 0) {
      closed_ = true;
      return false;
    }
    pending_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  int fd_;
  std::string pending_;
  bool closed_ = false;
};

// The status lines and bodies of consecutive replies, each framed by its Content-Length.
struct RawReply {
  std::string status_line;
  std::string head;  // the header lines after the status line
  std::string body;
};

inline std::vector<RawReply> split_replies(std::string_view bytes) {
  std::vector<RawReply> replies;
  while (!bytes.empty()) {
    const auto line_end = bytes.find("\r\n");
    const auto head_end = bytes.find("\r\n\r\n");
    if (line_end == std::string_view::npos || head_end == std::string_view::npos) {
      replies.push_back({std::string(bytes), "", ""});  // a fragment: shown whole by a failing check
      break;
    }
    RawReply reply{std::string(bytes.substr(0, line_end)), std::string(bytes.substr(line_end + 2, head_end - line_end)), ""};
    std::size_t length = 0;
    if (const auto at = reply.head.find("Content-Length: "); at != std::string::npos) {
      length = std::stoul(reply.head.substr(at + 16));
    }
    reply.body = std::string(bytes.substr(head_end + 4, length));
    bytes.remove_prefix(std::min(bytes.size(), head_end + 4 + length));
    replies.push_back(std::move(reply));
  }
  return replies;
}

}  // namespace kavel::testing
