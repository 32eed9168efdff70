#pragma once
// The shape of an IPC command, so that each module declares its own commands once and the
// dispatcher (src/app/commands.h) is built from those declarations.
//
// A command is a plain function
//     CommandResult cmd_<name>(SettingsState& state, const IpcArgs& args)   (needs the settings)
//     CommandResult cmd_<name>(const IpcArgs& args)                         (needs no settings)
// returning the reply value (JSON null, a boolean, a string, an object or an array; key order
// kept) or the error text. Each module lists its commands in one table of CommandSpec
// (`<module>_commands()`): name, the managed state it needs, how it runs, its arguments in reading
// order, and the function. The dispatcher reads every declared argument before it runs the
// function, so the argument errors of all commands come from these specs.
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/ipc_args.h"

namespace kavel {

struct SettingsState;  // settings/state.h

using CommandReply = nlohmann::ordered_json;
using CommandResult = std::expected<CommandReply, std::string>;

using SettingsCommand = CommandResult (*)(SettingsState& state, const IpcArgs& args);
using PlainCommand = CommandResult (*)(const IpcArgs& args);

// The managed state a command needs registered before it runs (not read from JSON).
enum class StateKind { None, Settings, Auth, Audio };
// Sync commands run on the calling (main) thread; Async ones on the shell's async pool.
enum class Exec { Sync, Async };
enum class ArgKind { String, OptString, Bool, OptBool, OptF32, U64, Variant, F32Array, StringArray, Record };

// Reads one record argument with its record's own reader and drops it, so that the dispatcher's
// check takes both forms of the record (object and array) with the reader's own texts:
// ArgSpec{"profile", ArgKind::Record, {}, check_record<read_app_profile>}.
using RecordCheck = JsonStatus (*)(JsonReader& reader);

template <auto Read>
JsonStatus check_record(JsonReader& reader) {
  auto record = Read(reader);
  if (!record) return std::unexpected(std::move(record.error()));
  return {};
}

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
  std::span<const std::string_view> variants = {};  // ArgKind::Variant
  RecordCheck record = nullptr;                     // ArgKind::Record
};

struct CommandSpec {
  std::string_view name;
  StateKind state = StateKind::None;
  Exec exec = Exec::Sync;
  std::vector<ArgSpec> args;                   // in reading order
  PlainCommand run = nullptr;                  // exactly one of the two is set, except for a
  SettingsCommand run_with_settings = nullptr;  // command whose module is not built yet
};

}  // namespace kavel
