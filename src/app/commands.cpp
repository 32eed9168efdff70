#include "app/commands.h"

#include <fmt/format.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "audio/audio.h"
#include "auth/auth.h"
#include "cloud_transcribe/commands.h"
#include "core/command.h"
#include "core/ipc_args.h"
#include "core/json_reader.h"
#include "file_transcribe/commands.h"
#include "history/history.h"
#include "hotkey/hotkey.h"
#include "llm/commands.h"
#include "llm/settings_commands.h"
#include "mcp/mcp.h"
#include "models/commands.h"
#include "platform/shell.h"
#include "profiles/profiles.h"
#include "settings/commands.h"
#include "settings/state.h"
#include "transcribe/transcribe.h"
#include "window/window.h"

namespace kavel {
namespace {

constexpr PlainCommand kNotBuilt = nullptr;
constexpr std::size_t kShortestName = 8;
constexpr std::size_t kLongestName = 41;

// Commands whose module is not linked in yet: their arguments are still read, then they answer
// that they are not available. A module that lands moves its rows into its own table.
const std::vector<CommandSpec>& not_built_commands() {
  // clang-format off
  static const std::vector<CommandSpec> table{
  };
  // clang-format on
  return table;
}

// Every command, module by module; the front end's command list is the same set.
const std::vector<CommandSpec>& command_table() {
  static const std::vector<CommandSpec> table = [] {
    std::vector<CommandSpec> all;
    for (const auto module : {window_commands(), settings_commands(), history_commands(), profiles_commands(),
                              transcribe_commands(), cloud_commands(), hotkey_commands(), llm_settings_commands(),
                              auth_commands(), audio_commands(), mcp_commands(), llm_commands(), models_commands(),
                              file_transcribe_commands(), std::span<const CommandSpec>(not_built_commands())}) {
      all.insert(all.end(), module.begin(), module.end());
    }
    return all;
  }();
  return table;
}

const std::unordered_map<std::string_view, const CommandSpec*>& command_index() {
  static const auto index = [] {
    std::unordered_map<std::string_view, const CommandSpec*> by_name;
    for (const auto& row : command_table()) by_name.emplace(row.name, &row);
    return by_name;
  }();
  return index;
}

template <class T>
JsonStatus status_of(const JsonResult<T>& read) {
  if (!read) return std::unexpected(read.error());
  return {};
}

// Reads one declared argument and drops the value, so that every command's argument errors come
// from its spec, also for a command whose module is not linked in.
JsonStatus check_argument(const IpcArgs& args, const ArgSpec& spec) {
  switch (spec.kind) {
    case ArgKind::String: return status_of(ipc_string(args, spec.key));
    case ArgKind::OptString: return status_of(ipc_optional_string(args, spec.key));
    case ArgKind::Bool: return status_of(ipc_bool(args, spec.key));
    case ArgKind::OptBool: return status_of(ipc_optional_bool(args, spec.key));
    case ArgKind::OptF32: return status_of(ipc_optional_f32(args, spec.key));
    case ArgKind::U64: return status_of(ipc_u64(args, spec.key));
    case ArgKind::Variant: return status_of(ipc_variant(args, spec.key, spec.variants));
    case ArgKind::F32Array: return status_of(ipc_f32_array(args, spec.key));
    case ArgKind::StringArray: return status_of(ipc_string_array(args, spec.key));
    case ArgKind::Record:
      return status_of(ipc_required(args, spec.key, [&spec](JsonReader& reader) -> JsonResult<bool> {
        if (auto read = spec.record(reader); !read) return std::unexpected(read.error());
        return true;
      }));
  }
  return {};
}

bool state_registered(StateKind kind) {
  switch (kind) {
    case StateKind::None: return true;
    case StateKind::Settings: return find_settings_state() != nullptr;
    case StateKind::Auth: return auth_state_registered();
    case StateKind::Audio: return find_audio_state() != nullptr;
  }
  return false;
}

JsonStatus check_arguments(const CommandSpec& row, const IpcArgs& args) {
  for (const auto& spec : row.args) {
    if (auto checked = check_argument(args, spec); !checked) return checked;
  }
  return {};
}

CommandResult run_command(const CommandSpec& row, const IpcPayload& payload) {
  const IpcArgs args{row.name, payload};
  const bool built = row.run != kNotBuilt || row.run_with_settings != nullptr;
  if (built && !state_registered(row.state)) {
    return std::unexpected(fmt::format("state for key `state` of command `{}` is not registered", row.name));
  }
  if (auto checked = check_arguments(row, args); !checked) return std::unexpected(checked.error());
  if (!built) return std::unexpected(fmt::format("Command {} is not available in this build yet", row.name));
  if (row.run_with_settings != nullptr) return row.run_with_settings(*find_settings_state(), args);
  return row.run(args);
}

platform::IpcReply to_reply(CommandResult result) {
  if (!result) return std::unexpected(nlohmann::ordered_json(std::move(result.error())));
  return std::move(*result);
}

}  // namespace

bool dispatch_invoke(platform::Invocation& call) {
  if (call.command.size() < kShortestName || call.command.size() > kLongestName) return false;
  const auto found = command_index().find(call.command);
  if (found == command_index().end()) return false;
  const CommandSpec& row = *found->second;
  if (row.exec == Exec::Sync) {
    call.reply(to_reply(run_command(row, call.payload)));
    return true;
  }
  // Asynchronous: the reply comes from the pool. Shared so that a pool that cannot take the task
  // still answers the call.
  auto taken = std::make_shared<platform::Invocation>(std::move(call));
  if (auto spawned = platform::spawn_async([&row, taken] { taken->reply(to_reply(run_command(row, taken->payload))); });
      !spawned) {
    taken->reply(std::unexpected(nlohmann::ordered_json(spawned.error())));
  }
  return true;
}

std::span<const std::string_view> command_names() {
  static const auto names = [] {
    std::vector<std::string_view> all;
    for (const auto& row : command_table()) all.push_back(row.name);
    return all;
  }();
  return names;
}

}  // namespace kavel
