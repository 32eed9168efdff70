#pragma once
// The shape of an IPC command, so that each module declares its own commands once and the
// dispatcher (src/app/internal/commands.h) is built from those declarations.
//
// A command is a plain function
//     CommandResult cmd_<name>(const IpcArgs& args)
// returning the reply value (JSON null, a boolean, a string, an object or an array; key order
// kept) or the error text. Each module lists its commands in one table of CommandSpec
// (`<module>_commands()`): name, the check that the state it needs is registered (the module
// that owns the state supplies it; none for a command that needs none), how it runs, and the
// function. A module whose commands work on a state of its own gives them the state through an
// adapter of its own (settings/settings.h: with_settings).
//
// A command with arguments declares them (ArgSpec, in reading order) beside its body, which
// takes their values already read, and its table row names both; the row's function reads them
// once, so the argument errors of all commands come from these declarations:
//     constexpr ArgSpec kDeleteEntryArgs[] = {{"id", ArgKind::String}};
//     CommandResult delete_entry(const CommandArgs& args) { ... args.string("id") ... }
//     {"delete_entry", nullptr, Exec::Sync, with_args<kDeleteEntryArgs, delete_entry>},
#include <any>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/ipc_args.h"

namespace kavel {

using CommandReply = nlohmann::ordered_json;
using CommandResult = std::expected<CommandReply, std::string>;

using PlainCommand = CommandResult (*)(const IpcArgs& args);
// Whether the managed state a command needs (not read from JSON) is registered yet.
using StateReady = bool (*)();
// Sync commands run on the calling (main) thread; Async ones on the shell's async pool.
enum class Exec { Sync, Async };
enum class ArgKind { String, OptString, Bool, OptBool, OptF32, U64, Variant, F32Array, StringArray, Record };

// Reads one record argument with its record's own reader, so that the argument takes both forms
// of the record (object and array) with the reader's own texts:
// ArgSpec{"profile", ArgKind::Record, {}, check_record<read_app_profile>}; the command gets the
// record through CommandArgs::record<AppProfile>.
//
// The record travels in a struct that only a tagged constructor makes, rather than as a bare
// std::any: std::expected<std::any, E> asks whether std::any is constructible from an expected,
// and clang recurses on that question.
struct RecordValue {
  RecordValue(std::in_place_t, std::any record) : value(std::move(record)) {}
  std::any value;
};
using RecordRead = JsonResult<RecordValue> (*)(JsonReader& reader);

template <auto Read>
JsonResult<RecordValue> check_record(JsonReader& reader) {
  auto record = Read(reader);
  if (!record) return std::unexpected(std::move(record.error()));
  return RecordValue(std::in_place, std::any(std::move(*record)));
}

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
  std::span<const std::string_view> variants = {};  // ArgKind::Variant
  RecordRead record = nullptr;                      // ArgKind::Record
};

// Helpers of command bodies.

// A flag as a log field value: "true" or "false".
std::string flag_text(bool value);

// The first millisecond from `start` on whose id (`prefix` and the number) `taken` does not
// report as already used. Ids made from the clock alone collide when two are made within one
// millisecond, and a delete by id would then remove both.
template <class Taken>
std::uint64_t first_free_millisecond(std::string_view prefix, std::uint64_t start, Taken&& taken) {
  std::uint64_t millis = start;
  while (taken(std::string(prefix) + std::to_string(millis))) ++millis;
  return millis;
}

// The values of one call's declared arguments, read once by read_command_args. A command asks
// for each by its key as the kind it declared; any other key or kind is a fault of the command,
// never of the call, and throws a Fault.
class CommandArgs {
 public:
  const std::string& string(std::string_view key) const { return get<std::string>(key); }
  const std::optional<std::string>& optional_string(std::string_view key) const {
    return get<std::optional<std::string>>(key);
  }
  bool flag(std::string_view key) const { return get<bool>(key); }
  std::optional<bool> optional_flag(std::string_view key) const { return get<std::optional<bool>>(key); }
  std::optional<float> optional_f32(std::string_view key) const { return get<std::optional<float>>(key); }
  std::uint64_t u64(std::string_view key) const { return get<std::uint64_t>(key); }
  // The index of the text in the declared variants.
  std::size_t variant(std::string_view key) const { return get<Choice>(key).index; }
  const std::vector<float>& f32_array(std::string_view key) const { return get<std::vector<float>>(key); }
  const std::vector<std::string>& string_array(std::string_view key) const {
    return get<std::vector<std::string>>(key);
  }
  template <class Record>
  const Record& record(std::string_view key) const {
    const auto* record = std::any_cast<Record>(&get<RecordValue>(key).value);
    if (record == nullptr) undeclared(key);
    return *record;
  }

  struct Choice {
    std::size_t index;
  };
  using Value = std::variant<std::string, std::optional<std::string>, bool, std::optional<bool>, std::optional<float>,
                             std::uint64_t, Choice, std::vector<float>, std::vector<std::string>, RecordValue>;

  CommandArgs(std::string_view command, std::vector<std::pair<std::string_view, Value>> values)
      : command_(command), values_(std::move(values)) {}

 private:
  template <class T>
  const T& get(std::string_view key) const {
    for (const auto& [name, value] : values_) {
      if (name != key) continue;
      if (const T* typed = std::get_if<T>(&value)) return *typed;
      break;
    }
    undeclared(key);
  }
  [[noreturn]] void undeclared(std::string_view key) const;

  std::string_view command_;
  std::vector<std::pair<std::string_view, Value>> values_;
};

// Reads every declared argument in order; the first one that fails gives the error text.
JsonResult<CommandArgs> read_command_args(std::span<const ArgSpec> specs, const IpcArgs& args);

using PlainBody = CommandResult (*)(const CommandArgs& args);

// Reads the declared arguments once and runs `body` with their values, or answers the first
// argument error.
CommandResult run_with_args(std::span<const ArgSpec> specs, const IpcArgs& args, PlainBody body);

// The function of a table row whose command declares its arguments: reads `Specs` and runs
// `Body` with their values.
template <const auto& Specs, PlainBody Body>
CommandResult with_args(const IpcArgs& args) {
  return run_with_args(Specs, args, Body);
}

struct CommandSpec {
  std::string_view name;
  StateReady ready = nullptr;  // none: the command needs no managed state
  Exec exec = Exec::Sync;
  PlainCommand run = nullptr;
};

}  // namespace kavel
