#include "llm/internal/commands.h"

#include <vector>

#include "llm/internal/status.h"
#include "llm/internal/unload.h"
#include "llm/llm.h"

namespace kavel {

namespace {

constexpr ArgSpec kLlmStatusArgs[] = {{"modelName", ArgKind::OptString}};

CommandResult llm_status(const CommandArgs& args) {
  const auto& name = args.optional_string("modelName");
  const std::optional<std::string_view> model_name = name ? std::optional<std::string_view>(*name) : std::nullopt;
  return CommandReply(llm_status_json(get_llm_status(model_name)));
}

}  // namespace

CommandResult cmd_unload_llm(const IpcArgs&) {
  unload_llm_model();
  return CommandReply(nullptr);
}

std::span<const CommandSpec> llm_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"get_llm_status", nullptr, Exec::Sync, with_args<kLlmStatusArgs, llm_status>},
      {"unload_llm", nullptr, Exec::Sync, cmd_unload_llm},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
