#include "cloud_transcribe/internal/commands.h"

#include <vector>

#include "cloud_transcribe/internal/cloud.h"

namespace kavel {

CommandResult cmd_store_cloud_api_key(const IpcArgs& args) {
  auto provider = ipc_string(args, "provider");
  if (!provider) return std::unexpected(std::move(provider.error()));
  auto key = ipc_string(args, "apiKey");
  if (!key) return std::unexpected(std::move(key.error()));
  if (auto stored = store_cloud_api_key(*provider, *key); !stored) return std::unexpected(stored.error());
  return CommandReply(nullptr);
}

CommandResult cmd_delete_cloud_api_key(const IpcArgs& args) {
  auto provider = ipc_string(args, "provider");
  if (!provider) return std::unexpected(std::move(provider.error()));
  delete_cloud_api_key(*provider);
  return CommandReply(nullptr);
}

CommandResult cmd_has_cloud_api_key(const IpcArgs& args) {
  auto provider = ipc_string(args, "provider");
  if (!provider) return std::unexpected(std::move(provider.error()));
  return CommandReply(has_cloud_api_key(*provider));
}

CommandResult cmd_list_cloud_engines(const IpcArgs&) {
  CommandReply engines = CommandReply::array();
  for (const auto& engine : list_cloud_engines()) engines.push_back(to_json(engine));
  return engines;
}

CommandResult cmd_validate_cloud_api_key(const IpcArgs& args) {
  auto provider = ipc_string(args, "provider");
  if (!provider) return std::unexpected(std::move(provider.error()));
  auto key = ipc_string(args, "apiKey");
  if (!key) return std::unexpected(std::move(key.error()));
  auto valid = validate_cloud_api_key(*provider, *key);
  if (!valid) return std::unexpected(std::move(valid.error()));
  return CommandReply(*valid);
}

std::span<const CommandSpec> cloud_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"store_cloud_api_key", StateKind::None, Exec::Sync, {{"provider", ArgKind::String}, {"apiKey", ArgKind::String}}, cmd_store_cloud_api_key},
      {"delete_cloud_api_key", StateKind::None, Exec::Sync, {{"provider", ArgKind::String}}, cmd_delete_cloud_api_key},
      {"has_cloud_api_key", StateKind::None, Exec::Sync, {{"provider", ArgKind::String}}, cmd_has_cloud_api_key},
      {"list_cloud_engines", StateKind::None, Exec::Sync, {}, cmd_list_cloud_engines},
      {"validate_cloud_api_key", StateKind::None, Exec::Sync, {{"provider", ArgKind::String}, {"apiKey", ArgKind::String}}, cmd_validate_cloud_api_key},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
