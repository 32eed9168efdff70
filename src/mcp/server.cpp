#include <fmt/format.h>
#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "core/locks.h"
#include "core/log.h"
#include "core/threads.h"
#include "mcp/internal/http.h"
#include "mcp/mcp.h"
#include "mcp/internal/server_seam.h"
#include "platform/sockets.h"

namespace kavel {
namespace {

constexpr std::string_view kLogTarget = "kavel_lib::mcp";
constexpr std::size_t kMaxBodyBytes = 1 << 20;  // read before the token check, so it must be bounded

// What the serving thread and the registration share for one server.
struct ServerShared {
  httplib::Server http;
  std::uint16_t port = 0;
  std::atomic<bool> running{true};   // true while this server is to keep serving
  std::atomic<bool> finished{false};  // the listener loop has returned
  // The library answers on a pool of threads; requests are still handled one at a time.
  std::mutex request_mutex;
};

using Registration = std::shared_ptr<ServerShared>;

PoisonableMutex<Registration>& running_flag_slot() {
  static PoisonableMutex<Registration> slot;
  return slot;
}

McpHttpRequest request_of(const httplib::Request& req) {
  McpHttpRequest request{req.target, {}, req.body};
  request.headers.reserve(req.headers.size());
  for (const auto& [name, value] : req.headers) request.headers.emplace_back(name, value);
  return request;
}

void serve(ServerShared& shared, const httplib::Request& req, httplib::Response& res) {
  McpHttpReply reply;
  {
    std::lock_guard lock(shared.request_mutex);
    reply = handle_mcp_request(request_of(req), shared.port);
  }
  res.status = reply.status;
  if (reply.content_type) res.set_content(reply.body, *reply.content_type);
}

void configure(ServerShared& shared) {
  auto& http = shared.http;
  http.set_socket_options([](socket_t sock) { platform::set_exclusive_listener_options(sock); });
  http.set_tcp_nodelay(true);  // else each reply waits for the client's delayed ACK
  http.set_payload_max_length(kMaxBodyBytes);
  const auto handler = [&shared](const httplib::Request& req, httplib::Response& res) { serve(shared, req, res); };
  // The method is never looked at; HEAD follows Get.
  http.Get(".*", handler);
  http.Post(".*", handler);
  http.Put(".*", handler);
  http.Patch(".*", handler);
  http.Delete(".*", handler);
  http.Options(".*", handler);
}

std::string bind_error(std::uint16_t port, int error) {
  const std::string text = error != 0 ? std::system_category().message(error) : "the address could not be bound";
  return fmt::format("Failed to bind MCP server to 127.0.0.1:{}: {}", port, text);
}

// Empties the slot when it still holds this server, so that a start binds again.
void unregister(const Registration& server) {
  auto guard = running_flag_slot().lock();
  if (guard && **guard == server) (**guard).reset();
}

void run_mcp_server(const Registration& server) {
  log_info(kLogTarget, fmt::format("Embedded Kavel MCP server started on 127.0.0.1:{}", server->port),
           {{"port", std::to_string(server->port)}});
  server->http.listen_after_bind();
  server->finished = true;
  if (server->running.load()) {
    log_warn(kLogTarget, "MCP server recv error: the listener stopped accepting connections");
    unregister(server);
  }
  log_info(kLogTarget, "Embedded Kavel MCP server shut down cleanly");
}

// A stop() made before the thread has entered the listener loop would be lost.
void wait_until_serving(const ServerShared& server) {
  while (!server.http.is_running() && !server.finished.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

}  // namespace

std::expected<void, std::string> start_mcp_server(std::uint16_t port) {
  auto guard = running_flag_slot().lock();
  if (!guard) return std::unexpected(std::string(PoisonError<int>::what()));
  Registration& slot = **guard;
  if (slot) return {};

  auto server = std::make_shared<ServerShared>();
  configure(*server);
  errno = 0;
  if (!server->http.bind_to_port("127.0.0.1", port)) return std::unexpected(bind_error(port, errno));
  server->port = port;
  slot = server;
  if (auto spawned = spawn_named("kavel-mcp-server", [server] { run_mcp_server(server); }); !spawned) {
    slot.reset();
    return std::unexpected(spawned.error());
  }
  wait_until_serving(*server);
  return {};
}

void stop_mcp_server() {
  auto guard = running_flag_slot().lock();
  if (!guard) return;
  const Registration server = std::exchange(**guard, nullptr);
  if (!server) return;
  server->running = false;
  // Closed under the lock, so a start that follows finds the port free.
  server->http.stop();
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
  if (server) server->http.stop();
}

}  // namespace kavel
