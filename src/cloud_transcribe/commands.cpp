#include "cloud_transcribe/internal/commands.h"

#include <vector>

#include "cloud_transcribe/internal/cloud.h"

namespace kavel {

namespace {

constexpr ArgSpec kProviderArgs[] = {{"provider", ArgKind::String}};
constexpr ArgSpec kProviderKeyArgs[] = {{"provider", ArgKind::String}, {"apiKey", ArgKind::String}};

CommandResult store_key(const CommandArgs& args) {
  if (auto stored = store_cloud_api_key(args.string("provider"), args.string("apiKey")); !stored) {
    return std::unexpected(stored.error());
  }
  return CommandReply(nullptr);
}

CommandResult delete_key(const CommandArgs& args) {
  delete_cloud_api_key(args.string("provider"));
  return CommandReply(nullptr);
}

CommandResult has_key(const CommandArgs& args) { return CommandReply(has_cloud_api_key(args.string("provider"))); }

CommandResult validate_key(const CommandArgs& args) {
  auto valid = validate_cloud_api_key(args.string("provider"), args.string("apiKey"));
  if (!valid) return std::unexpected(std::move(valid.error()));
  return CommandReply(*valid);
}

}  // namespace

CommandResult cmd_store_cloud_api_key(const IpcArgs& args) { return run_with_args(kProviderKeyArgs, args, store_key); }

CommandResult cmd_delete_cloud_api_key(const IpcArgs& args) { return run_with_args(kProviderArgs, args, delete_key); }

CommandResult cmd_has_cloud_api_key(const IpcArgs& args) { return run_with_args(kProviderArgs, args, has_key); }

CommandResult cmd_list_cloud_engines(const IpcArgs&) {
  CommandReply engines = CommandReply::array();
  for (const auto& engine : list_cloud_engines()) engines.push_back(to_json(engine));
  return engines;
}

CommandResult cmd_validate_cloud_api_key(const IpcArgs& args) {
  return run_with_args(kProviderKeyArgs, args, validate_key);
}

std::span<const CommandSpec> cloud_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"store_cloud_api_key", StateKind::None, Exec::Sync, cmd_store_cloud_api_key},
      {"delete_cloud_api_key", StateKind::None, Exec::Sync, cmd_delete_cloud_api_key},
      {"has_cloud_api_key", StateKind::None, Exec::Sync, cmd_has_cloud_api_key},
      {"list_cloud_engines", StateKind::None, Exec::Sync, cmd_list_cloud_engines},
      {"validate_cloud_api_key", StateKind::None, Exec::Sync, cmd_validate_cloud_api_key},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
