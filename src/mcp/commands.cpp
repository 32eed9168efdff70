#include <fmt/format.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "mcp/mcp.h"
#include "mcp/internal/lifecycle.h"
#include "mcp/internal/token.h"
#include "settings/settings.h"

namespace kavel {
namespace {

constexpr std::uint16_t kDefaultPort = 8767;

// What the settings view shows of the server; written in this member order.
struct McpServerInfo {
  bool is_running = false;
  std::uint16_t port = kDefaultPort;
  std::string token;
  std::string endpoint_url;
};

CommandReply to_json(const McpServerInfo& info) {
  CommandReply out = CommandReply::object();
  out["is_running"] = info.is_running;
  out["port"] = info.port;
  out["token"] = info.token;
  out["endpoint_url"] = info.endpoint_url;
  return out;
}

std::uint16_t configured_port() {
  SettingsState* state = find_settings_state();
  if (state == nullptr) return kDefaultPort;
  auto guard = state->settings.lock();
  return guard ? (*guard)->mcp_port : kDefaultPort;
}

CommandResult server_info_reply() {
  McpServerInfo info;
  info.port = configured_port();
  auto token = load_or_create_mcp_token();
  if (!token) return std::unexpected(std::move(token.error()));
  info.token = std::move(*token);
  info.is_running = mcp_server_is_running();
  info.endpoint_url = fmt::format("http://127.0.0.1:{}/mcp", info.port);
  return to_json(info);
}

// The choice is kept even when the server then fails to start, so the next launch tries again.
void save_server_choice(bool enabled) {
  SettingsState* state = find_settings_state();
  if (state == nullptr) return;
  auto snapshot = change_settings(*state, [enabled](AppSettings& settings) { settings.mcp_server_enabled = enabled; });
  if (snapshot) (void)save_settings(*snapshot);
}

CommandResult cmd_get_mcp_server_info(const IpcArgs&) { return server_info_reply(); }

constexpr ArgSpec kToggleServerArgs[] = {{"enabled", ArgKind::Bool}};
constexpr ArgSpec kPortArgs[] = {{"port", ArgKind::U64}};

CommandResult toggle_mcp_server(const CommandArgs& args) {
  const bool enabled = args.flag("enabled");
  save_server_choice(enabled);
  if (enabled) {
    if (auto started = start_mcp_server(configured_port()); !started) return std::unexpected(started.error());
  } else {
    stop_mcp_server();
  }
  return server_info_reply();
}

// A running server moves to the new port first (bound there before the old listener closes), so
// that the address the page shows is the one agents can reach; when the new port cannot be bound,
// the server stays where it was and nothing is saved.
CommandResult update_mcp_port(SettingsState& state, const CommandArgs& args) {
  const std::uint64_t requested = args.u64("port");
  if (requested == 0 || requested > 65535) return std::unexpected("The MCP port must be a number from 1 to 65535");
  const auto port = static_cast<std::uint16_t>(requested);
  if (auto moved = move_mcp_server(port); !moved) return std::unexpected(moved.error());
  auto snapshot = change_settings(state, [port](AppSettings& settings) { settings.mcp_port = port; });
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  (void)save_settings(*snapshot);
  log_info("kavel_lib::mcp", "Updated MCP server port", {{"port", fmt::format("{}", port)}});
  return server_info_reply();
}

CommandResult cmd_regenerate_mcp_token_cmd(const IpcArgs&) {
  auto token = generate_mcp_token();
  if (!token) return std::unexpected(std::move(token.error()));
  save_mcp_token(*token);
  return CommandReply(*token);
}

}  // namespace

std::span<const CommandSpec> mcp_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"get_mcp_server_info", nullptr, Exec::Sync, cmd_get_mcp_server_info},
      {"toggle_mcp_server", nullptr, Exec::Sync, with_args<kToggleServerArgs, toggle_mcp_server>},
      {"regenerate_mcp_token_cmd", nullptr, Exec::Sync, cmd_regenerate_mcp_token_cmd},
      {"update_mcp_port", settings_state_registered, Exec::Sync, with_args<kPortArgs, update_mcp_port>},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
