#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

#include "platform/net/net.h"

namespace kavel::platform {
namespace {

using Clock = std::chrono::steady_clock;

// Connections that the system completes while the server is still taking earlier ones; a burst
// beyond it waits for its clients to repeat their handshake, a second or more later.
constexpr int kListenBacklog = 1024;

void set_exclusive_listener_options(int socket) {
  const int yes = 1;
  (void)::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

// Waits until `socket` is ready for `events` or `deadline` passes; false at the deadline or on a
// failure of the wait itself.
bool wait_for(NativeSocket socket, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd entry{static_cast<int>(socket), events, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
    if (ready > 0) return true;
    if (ready == 0 || errno != EINTR) return false;
  }
}

}  // namespace

std::expected<NativeSocket, int> listen_on_loopback(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::unexpected(errno);
  set_exclusive_listener_options(fd);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, kListenBacklog) != 0) {
    const int error = errno;
    ::close(fd);
    return std::unexpected(error);
  }
  return fd;
}

Accepted accept_connection(NativeSocket listener, std::chrono::milliseconds timeout) {
  if (!wait_for(listener, POLLIN, Clock::now() + timeout)) return {AcceptOutcome::timed_out, -1};
  const int fd = ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd >= 0) {
    const int yes = 1;
    (void)::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    return {AcceptOutcome::connection, fd};
  }
  switch (errno) {
    case EMFILE:
    case ENFILE:
    case ENOBUFS:
    case ENOMEM:
      // Out of descriptors or memory for now: wait a little rather than give up listening.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      return {AcceptOutcome::timed_out, -1};
    case EAGAIN:
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
      return {AcceptOutcome::timed_out, -1};
    default:
      return {AcceptOutcome::failed, -1};
  }
}

void stop_listening(NativeSocket listener) { ::shutdown(static_cast<int>(listener), SHUT_RDWR); }

void break_connection(NativeSocket socket) { ::shutdown(static_cast<int>(socket), SHUT_RDWR); }

void close_socket(NativeSocket socket) { ::close(static_cast<int>(socket)); }

std::vector<bool> bytes_waiting(std::span<const NativeSocket> sockets) {
  std::vector<pollfd> entries;
  entries.reserve(sockets.size());
  for (const NativeSocket socket : sockets) entries.push_back({static_cast<int>(socket), POLLIN, 0});
  int ready = 0;
  while ((ready = ::poll(entries.data(), entries.size(), 0)) < 0 && errno == EINTR) {
  }
  // When the system cannot tell, every socket is taken to have bytes waiting.
  if (ready < 0) return std::vector<bool>(entries.size(), true);
  std::vector<bool> waiting;
  waiting.reserve(entries.size());
  for (const pollfd& entry : entries) waiting.push_back((entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0);
  return waiting;
}

Received receive_some(NativeSocket socket, std::span<char> buffer, std::chrono::milliseconds timeout) {
  if (!wait_for(socket, POLLIN, Clock::now() + timeout)) return {ReceiveOutcome::timed_out, 0};
  for (;;) {
    const auto n = ::recv(static_cast<int>(socket), buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n > 0) return {ReceiveOutcome::data, static_cast<std::size_t>(n)};
    if (n == 0) return {ReceiveOutcome::end_of_stream, 0};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {ReceiveOutcome::timed_out, 0};
    return {ReceiveOutcome::failed, 0};
  }
}

bool send_all(NativeSocket socket, std::string_view bytes, std::chrono::milliseconds stall_timeout) {
  while (!bytes.empty()) {
    const auto n = ::send(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return false;
    if (!wait_for(socket, POLLOUT, Clock::now() + stall_timeout)) return false;
  }
  return true;
}

void close_connection(NativeSocket socket, std::chrono::milliseconds linger) {
  const int fd = static_cast<int>(socket);
  ::shutdown(fd, SHUT_WR);
  const auto deadline = Clock::now() + linger;
  char drained[16384];
  while (wait_for(socket, POLLIN, deadline)) {
    const auto n = ::recv(fd, drained, sizeof(drained), MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) break;
  }
  ::close(fd);
}

}  // namespace kavel::platform
