#pragma once
// The shape of the IPC commands of the settings, history and profiles modules, so the
// dispatcher can bind them by name mechanically.
//
// Every command is a plain function
//     CommandResult cmd_<name>(SettingsState& state, const IpcArgs& args)   (needs the state)
//     CommandResult cmd_<name>(const IpcArgs& args)                         (needs no state)
// returning the reply value (JSON null, a boolean, a string, an object or an array; key order
// kept) or the error text. Argument errors are the "invalid args ..." texts of core/ipc_args.h.
// Each module lists its commands in a table of CommandBinding; a binding sets exactly one of
// its two function pointers. The dispatcher answers with its own "state not managed" error when
// a command needs the state and none is registered yet (settings/state.h).
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/ipc_args.h"
#include "settings/state.h"

namespace kavel {

using CommandReply = nlohmann::ordered_json;
using CommandResult = std::expected<CommandReply, std::string>;

using SettingsCommand = CommandResult (*)(SettingsState& state, const IpcArgs& args);
using PlainCommand = CommandResult (*)(const IpcArgs& args);

struct CommandBinding {
  std::string_view name;
  SettingsCommand with_state = nullptr;
  PlainCommand without_state = nullptr;
};

}  // namespace kavel
