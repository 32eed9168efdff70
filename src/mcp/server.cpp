#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "core/locks.h"
#include "core/log.h"
#include "core/threads.h"
#include "mcp/internal/connection.h"
#include "mcp/internal/http.h"
#include "mcp/internal/server_seam.h"
#include "mcp/mcp.h"
#include "platform/net/net.h"

namespace kavel {
namespace {

constexpr std::string_view kLogTarget = "kavel_lib::mcp";
constexpr auto kAcceptSlice = std::chrono::milliseconds(500);  // how soon the serving loop sees a stop
// Connections served at once, each on a thread of its own; the next ones are turned away with 503.
constexpr std::size_t kMaxConnections = 256;
constexpr auto kWriteStall = std::chrono::seconds(5);    // a client that takes no reply bytes for this long is dropped
constexpr auto kCloseLinger = std::chrono::seconds(1);  // reading past a client's unread bytes after the last reply

// What the serving thread, the connection threads and the registration share for one server.
// Connections are read, bounded in size and time, by serve_mcp_connection, each on a thread of its
// own, so that a slow client holds only its own thread.
struct ServerShared {
  platform::NativeSocket listener = -1;
  std::uint16_t port = 0;
  std::atomic<bool> running{true};  // true while this server is to keep serving
  std::atomic<std::size_t> connections{0};
};

using Registration = std::shared_ptr<ServerShared>;

PoisonableMutex<Registration>& running_flag_slot() {
  static PoisonableMutex<Registration> slot;
  return slot;
}

// Requests of different connections run at the same time: what they share (the token, the
// history, the settings) has locks of its own, each held only for its own step.
McpRequestHandlers handlers_of(const ServerShared& server) {
  return {
      .admit = [&server](std::string_view target, const McpHeaders& headers) {
        return admit_mcp_request(target, headers, server.port);
      },
      .answer = [](std::string_view body) { return answer_mcp_message(body); },
  };
}

McpConnectionIo io_of(platform::NativeSocket socket, const ServerShared& server) {
  return {
      .read = [socket](std::string& into, McpConnectionIo::Deadline deadline) {
        char buffer[16384];
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const auto got = platform::receive_some(socket, buffer, std::max(left, std::chrono::milliseconds(0)));
        into.append(buffer, got.size);
        return got.outcome;
      },
      .write = [socket](std::string_view bytes) { return platform::send_all(socket, bytes, kWriteStall); },
      .stopping = [&server] { return !server.running.load(); },
  };
}

void serve_connection(const Registration& server, platform::NativeSocket socket) {
  serve_mcp_connection(io_of(socket, *server), handlers_of(*server));
  platform::close_connection(socket, kCloseLinger);
  --server->connections;
}

// Hands a new connection to a thread of its own, or turns it away when there are too many.
void take_connection(const Registration& server, platform::NativeSocket socket) {
  if (server->connections.load() < kMaxConnections) {
    ++server->connections;
    if (spawn_named("kavel-mcp-connection", [server, socket] { serve_connection(server, socket); })) return;
    --server->connections;
  }
  // Answered at once on this thread; what the client sent is not waited for.
  platform::send_all(socket, http_reply_bytes({503, std::nullopt, {}}, false, true), kWriteStall);
  platform::close_connection(socket, std::chrono::milliseconds(0));
}

std::string bind_error(std::uint16_t port, int error) {
  return fmt::format("Failed to bind MCP server to 127.0.0.1:{}: {}", port, std::system_category().message(error));
}

// Empties the slot when it still holds this server, so that a start binds again.
void unregister(const Registration& server) {
  auto guard = running_flag_slot().lock();
  if (guard && **guard == server) (**guard).reset();
}

void run_mcp_server(const Registration& server) {
  log_info(kLogTarget, fmt::format("Embedded Kavel MCP server started on 127.0.0.1:{}", server->port),
           {{"port", std::to_string(server->port)}});
  while (server->running.load()) {
    const auto next = platform::accept_connection(server->listener, kAcceptSlice);
    if (next.outcome == platform::AcceptOutcome::connection) take_connection(server, next.socket);
    if (next.outcome != platform::AcceptOutcome::failed) continue;
    if (server->running.load()) {
      log_warn(kLogTarget, "MCP server recv error: the listener stopped accepting connections");
      unregister(server);
    }
    break;
  }
  platform::close_socket(server->listener);
  log_info(kLogTarget, "Embedded Kavel MCP server shut down cleanly");
}

}  // namespace

std::expected<void, std::string> start_mcp_server(std::uint16_t port) {
  auto guard = running_flag_slot().lock();
  if (!guard) return std::unexpected(std::string(PoisonError<int>::what()));
  Registration& slot = **guard;
  if (slot) return {};

  const auto listener = platform::listen_on_loopback(port);
  if (!listener) return std::unexpected(bind_error(port, listener.error()));
  auto server = std::make_shared<ServerShared>();
  server->listener = *listener;
  server->port = port;
  if (auto spawned = spawn_named("kavel-mcp-server", [server] { run_mcp_server(server); }); !spawned) {
    platform::close_socket(server->listener);
    return std::unexpected(spawned.error());
  }
  slot = std::move(server);
  return {};
}

void stop_mcp_server() {
  auto guard = running_flag_slot().lock();
  if (!guard) return;
  const Registration server = std::exchange(**guard, nullptr);
  if (!server) return;
  server->running = false;
  // Stopped under the lock, so a start that follows finds the port free.
  platform::stop_listening(server->listener);
}

bool mcp_server_is_running() {
  auto guard = running_flag_slot().lock();
  return guard && **guard && (**guard)->running.load();
}

void close_mcp_listener_behind_registration() {
  Registration server;
  {
    auto guard = running_flag_slot().lock();
    if (guard) server = **guard;
  }
  if (server) platform::stop_listening(server->listener);
}

}  // namespace kavel
