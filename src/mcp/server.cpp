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
#include <vector>

#include "core/locks.h"
#include "core/log.h"
#include "core/threads.h"
#include "mcp/internal/connection.h"
#include "mcp/internal/http.h"
#include "mcp/internal/lifecycle.h"
#include "mcp/internal/server_seam.h"
#include "mcp/mcp.h"
#include "platform/net/net.h"

namespace kavel {
namespace {

constexpr std::string_view kLogTarget = "kavel_lib::mcp";
constexpr auto kAcceptSlice = std::chrono::milliseconds(500);  // how soon the serving loop sees a stop
// Connections served at once, each on a thread of its own. When all are taken, a new one takes the
// place of one that is not holding a request (see make_room); when there is none, the new one is
// turned away with 503.
constexpr std::size_t kMaxConnections = 256;
// A client that takes no reply bytes for this long is dropped: one that does not read cannot hold
// its place for long.
constexpr auto kWriteStall = std::chrono::seconds(2);
constexpr auto kCloseLinger = std::chrono::seconds(1);  // reading past a client's unread bytes after the last reply

using Clock = std::chrono::steady_clock;

enum class Phase {
  awaiting_head,  // waiting for the bytes of a request's head, with no whole request at hand
  serving,        // a whole head has come: the request is read and answered
  writing,        // a reply is being sent
  evicted,        // closed to make room for a new connection
};

struct ConnectionSlot {
  explicit ConnectionSlot(platform::NativeSocket s) : socket(s) {}
  const platform::NativeSocket socket;
  // Guards the fields below; an eviction holds it while it answers the client, so that its reply
  // never mixes with one of the connection's own.
  std::mutex mutex;
  Phase phase = Phase::awaiting_head;
  Clock::time_point since = Clock::now();  // of the phase
  bool authorized = false;  // a request of this connection has passed the token check
  bool evicted = false;     // the same as phase evicted, under ServerShared::connections_mutex
};

// What the serving thread, the connection threads and the registration share for one server.
// Connections are read, bounded in size and time, by serve_mcp_connection, each on a thread of its
// own, so that a slow client holds only its own thread.
struct ServerShared {
  platform::NativeSocket listener = -1;
  std::uint16_t port = 0;
  std::atomic<bool> running{true};  // true while this server is to keep serving
  RequestMemoryBudget budget;
  // A connection is listed until its thread is done with its socket, so that an eviction never
  // reaches a socket number that has been closed and given out again.
  std::mutex connections_mutex;
  std::vector<std::shared_ptr<ConnectionSlot>> connections;
};

using Registration = std::shared_ptr<ServerShared>;

PoisonableMutex<Registration>& running_flag_slot() {
  static PoisonableMutex<Registration> slot;
  return slot;
}

// Requests of different connections run at the same time: what they share (the token, the
// history, the settings) has locks of its own, each held only for its own step.
McpRequestHandlers handlers_of(const ServerShared& server, const std::shared_ptr<ConnectionSlot>& slot) {
  return {
      .admit = [&server, connection = slot.get()](std::string_view target, const McpHeaders& headers) {
        auto settled = admit_mcp_request(target, headers, server.port);
        if (!settled) {
          std::lock_guard lock(connection->mutex);
          connection->authorized = true;
        }
        return settled;
      },
      .answer = [](std::string_view body) { return answer_mcp_message(body); },
  };
}

// Moves the connection to `phase` unless it has been evicted; false when it has.
bool enter_phase(ConnectionSlot& connection, Phase phase) {
  std::lock_guard lock(connection.mutex);
  if (connection.phase == Phase::evicted) return false;
  if (connection.phase != phase) {
    connection.phase = phase;
    connection.since = Clock::now();
  }
  return true;
}

McpConnectionIo io_of(const std::shared_ptr<ConnectionSlot>& slot, const ServerShared& server) {
  return {
      .read = [socket = slot->socket](std::string& into, McpConnectionIo::Deadline deadline) {
        char buffer[16384];
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        const auto got = platform::receive_some(socket, buffer, std::max(left, std::chrono::milliseconds(0)));
        into.append(buffer, got.size);
        return got.outcome;
      },
      .write = [connection = slot.get()](std::string_view bytes) {
        if (!enter_phase(*connection, Phase::writing)) return false;
        const bool sent = platform::send_all(connection->socket, bytes, kWriteStall);
        return enter_phase(*connection, Phase::serving) && sent;
      },
      .stopping = [&server] { return !server.running.load(); },
      .awaiting_head = [connection = slot.get()](bool waiting) {
        enter_phase(*connection, waiting ? Phase::awaiting_head : Phase::serving);
      },
  };
}

void serve_connection(const Registration& server, const std::shared_ptr<ConnectionSlot>& slot) {
  serve_mcp_connection(io_of(slot, *server), handlers_of(*server, slot), &server->budget);
  {
    std::lock_guard lock(server->connections_mutex);
    std::erase(server->connections, slot);
  }
  platform::close_connection(slot->socket, kCloseLinger);
}

std::string full_server_reply() { return http_reply_bytes({503, std::nullopt, {}}, false, true); }

struct EvictionCandidate {
  ConnectionSlot* slot;
  Clock::time_point since;
  bool authorized;
};

// The connections that may go to make room, the one to go first in front: a connection that
// never passed the token check before one that did (an agent between two calls goes last), and
// among those the one that has waited longest. A connection may go only while it waits for a
// request head with no byte of one waiting unread: a request that has been sent whole is answered.
std::vector<EvictionCandidate> eviction_candidates(const ServerShared& server) {
  std::vector<EvictionCandidate> candidates;
  for (const auto& slot : server.connections) {
    if (slot->evicted) continue;
    std::lock_guard lock(slot->mutex);
    if (slot->phase == Phase::awaiting_head) candidates.push_back({slot.get(), slot->since, slot->authorized});
  }
  std::vector<platform::NativeSocket> sockets;
  for (const auto& candidate : candidates) sockets.push_back(candidate.slot->socket);
  const std::vector<bool> waiting = platform::bytes_waiting(sockets);
  std::size_t at = 0;
  std::erase_if(candidates, [&](const EvictionCandidate&) { return waiting[at++]; });
  std::ranges::sort(candidates, {}, [](const EvictionCandidate& c) { return std::pair(c.authorized, c.since); });
  return candidates;
}

// Closes one connection that may go, under connections_mutex; false when none may. A connection
// closed while it waits for a head is told the server is full, so that a request that crossed
// the eviction on its way still gets a status line.
bool make_room(ServerShared& server) {
  for (const auto& candidate : eviction_candidates(server)) {
    ConnectionSlot& slot = *candidate.slot;
    std::lock_guard lock(slot.mutex);
    if (slot.phase != Phase::awaiting_head || slot.since != candidate.since) continue;  // moved on meanwhile
    platform::send_all(slot.socket, full_server_reply(), std::chrono::milliseconds(0));
    slot.phase = Phase::evicted;
    slot.evicted = true;
    // Its thread sees the connection end at once and lets go of it.
    platform::break_connection(slot.socket);
    return true;
  }
  return false;
}

// Hands a new connection to a thread of its own, in place of one that holds no request when all
// places are taken, or turns it away.
void take_connection(const Registration& server, platform::NativeSocket socket) {
  auto slot = std::make_shared<ConnectionSlot>(socket);
  bool admitted = false;
  {
    std::lock_guard lock(server->connections_mutex);
    const auto live = std::ranges::count(server->connections, false, &ConnectionSlot::evicted);
    admitted = static_cast<std::size_t>(live) < kMaxConnections || make_room(*server);
    if (admitted) server->connections.push_back(slot);
  }
  if (admitted) {
    if (spawn_named("kavel-mcp-connection", [server, slot] { serve_connection(server, slot); })) return;
    std::lock_guard lock(server->connections_mutex);
    std::erase(server->connections, slot);
  }
  // Answered at once on this thread, which never waits for a client; what the client sent is
  // read past only as far as it has already come.
  platform::send_all(socket, full_server_reply(), std::chrono::milliseconds(0));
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

// Binds 127.0.0.1:port and starts a serving thread on it; the caller registers the result.
std::expected<Registration, std::string> bind_server(std::uint16_t port) {
  const auto listener = platform::listen_on_loopback(port);
  if (!listener) return std::unexpected(bind_error(port, listener.error()));
  auto server = std::make_shared<ServerShared>();
  server->listener = *listener;
  server->port = port;
  if (auto spawned = spawn_named("kavel-mcp-server", [server] { run_mcp_server(server); }); !spawned) {
    platform::close_socket(server->listener);
    return std::unexpected(spawned.error());
  }
  return server;
}

}  // namespace

std::expected<void, std::string> start_mcp_server(std::uint16_t port) {
  auto guard = running_flag_slot().lock();
  if (!guard) return std::unexpected(std::string(PoisonError<int>::what()));
  Registration& slot = **guard;
  if (slot) return {};
  auto server = bind_server(port);
  if (!server) return std::unexpected(std::move(server.error()));
  slot = *std::move(server);
  return {};
}

std::expected<void, std::string> move_mcp_server(std::uint16_t port) {
  auto guard = running_flag_slot().lock();
  if (!guard) return std::unexpected(std::string(PoisonError<int>::what()));
  Registration& slot = **guard;
  if (!slot || slot->port == port) return {};
  auto moved = bind_server(port);
  if (!moved) return std::unexpected(std::move(moved.error()));
  const Registration old = std::exchange(slot, *std::move(moved));
  old->running = false;
  platform::stop_listening(old->listener);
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
