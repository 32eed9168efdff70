#include "app/internal/commands.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/internal/setup_gate.h"
#include "audio/audio.h"
#include "auth/auth.h"
#include "cloud_transcribe/cloud_transcribe.h"
#include "core/command.h"
#include "core/ipc_args.h"
#include "dictation/dictation.h"
#include "file_transcribe/file_transcribe.h"
#include "history/history.h"
#include "hotkey/hotkey.h"
#include "llm/llm.h"
#include "mcp/mcp.h"
#include "models/models.h"
#include "platform/shell.h"
#include "profiles/profiles.h"
#include "settings/settings.h"
#include "transcribe/transcribe.h"
#include "window/window.h"

namespace kavel {
namespace {

constexpr std::size_t kShortestName = 8;
constexpr std::size_t kLongestName = 41;

// Every command, module by module; the front end's command list is the same set.
const std::vector<CommandSpec>& command_table() {
  static const std::vector<CommandSpec> table = [] {
    std::vector<CommandSpec> all;
    for (const auto module : {window_commands(), settings_commands(), history_commands(), profiles_commands(),
                              transcribe_commands(), cloud_commands(), hotkey_commands(), llm_settings_commands(),
                              auth_commands(), audio_commands(), mcp_commands(), llm_commands(), models_commands(),
                              file_transcribe_commands(), dictation_commands()}) {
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

// The command reads its own declared arguments once it runs (core/command.h).
CommandResult run_command(const CommandSpec& row, const IpcPayload& payload) {
  if (row.ready != nullptr && !row.ready()) {
    return std::unexpected(fmt::format("state for key `state` of command `{}` is not registered", row.name));
  }
  return row.run(IpcArgs{row.name, payload});
}

// Read-only questions whose answers rest only on what the set-up hook settles before the settings
// window shows (the preferences, history, catalogue, sign-in state): the first view asks them at
// once, so they are answered without waiting for the rest of set-up.
bool answered_before_setup_ends(std::string_view name) {
  static constexpr std::string_view kEarly[] = {"get_settings", "get_history", "list_available_models",
                                                "list_cloud_engines", "get_auth_status"};
  return std::ranges::find(kEarly, name) != std::end(kEarly);
}

platform::IpcReply to_reply(CommandResult result) {
  if (!result) return std::unexpected(nlohmann::ordered_json(std::move(result.error())));
  return std::move(*result);
}

// Runs the command now (Sync) or on the async pool, and answers the call.
void run_invocation(const CommandSpec& row, platform::Invocation& call) {
  if (row.exec == Exec::Sync) {
    call.reply(to_reply(run_command(row, call.payload)));
    return;
  }
  // Shared so that a pool that cannot take the task still answers the call.
  auto taken = std::make_shared<platform::Invocation>(std::move(call));
  if (auto spawned = platform::spawn_async([&row, taken] { taken->reply(to_reply(run_command(row, taken->payload))); });
      !spawned) {
    taken->reply(std::unexpected(nlohmann::ordered_json(spawned.error())));
  }
}

}  // namespace

bool dispatch_invoke(platform::Invocation& call) {
  if (call.command.size() < kShortestName || call.command.size() > kLongestName) return false;
  const auto found = command_index().find(call.command);
  if (found == command_index().end()) return false;
  const CommandSpec& row = *found->second;
  if (answered_before_setup_ends(row.name)) {
    run_invocation(row, call);
    return true;
  }
  auto waiting = std::make_shared<platform::Invocation>(std::move(call));
  run_when_set_up([&row, waiting] { run_invocation(row, *waiting); });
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
