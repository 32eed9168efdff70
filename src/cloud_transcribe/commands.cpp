#include "cloud_transcribe/commands.h"

#include "cloud_transcribe/cloud.h"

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

std::span<const CommandBinding> cloud_command_bindings() {
  static constexpr CommandBinding bindings[] = {
      {"store_cloud_api_key", nullptr, cmd_store_cloud_api_key},
      {"delete_cloud_api_key", nullptr, cmd_delete_cloud_api_key},
      {"has_cloud_api_key", nullptr, cmd_has_cloud_api_key},
      {"list_cloud_engines", nullptr, cmd_list_cloud_engines},
      {"validate_cloud_api_key", nullptr, cmd_validate_cloud_api_key},
  };
  return bindings;
}

}  // namespace kavel
