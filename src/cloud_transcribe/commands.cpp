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

CommandResult cmd_list_cloud_engines(const IpcArgs&) {
  CommandReply engines = CommandReply::array();
  for (const auto& engine : list_cloud_engines()) engines.push_back(to_json(engine));
  return engines;
}

std::span<const CommandSpec> cloud_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"store_cloud_api_key", nullptr, Exec::Sync, with_args<kProviderKeyArgs, store_key>},
      {"delete_cloud_api_key", nullptr, Exec::Sync, with_args<kProviderArgs, delete_key>},
      {"has_cloud_api_key", nullptr, Exec::Sync, with_args<kProviderArgs, has_key>},
      {"list_cloud_engines", nullptr, Exec::Sync, cmd_list_cloud_engines},
      {"validate_cloud_api_key", nullptr, Exec::Sync, with_args<kProviderKeyArgs, validate_key>},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
