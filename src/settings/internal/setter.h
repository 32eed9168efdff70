#pragma once
// Building blocks of the setter commands, shared by every module that declares commands which
// change AppSettings (settings, profiles, transcribe, hotkey, window, llm).
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/command.h"
#include "settings/internal/state.h"

namespace kavel {

// Saves the snapshot and answers `reply`, or the save's error text.
CommandResult save_and_reply(const SettingsSnapshot& snapshot, CommandReply reply = nullptr);

// The procedure of a changing command once its arguments are read: `change` under the lock
// (see change_settings), then `after` outside it (a step that may take the lock itself), then
// the save; replies null or the first error text.
template <class Change, class After>
CommandResult change_and_save(SettingsState& state, Change&& change, After&& after) {
  auto snapshot = change_settings(state, std::forward<Change>(change));
  if (!snapshot) return std::unexpected(std::move(snapshot.error()));
  after();
  return save_and_reply(*snapshot);
}

template <class Change>
CommandResult change_and_save(SettingsState& state, Change&& change) {
  return change_and_save(state, std::forward<Change>(change), [] {});
}

// A command that takes one flag argument, stores it in one boolean field, logs one line whose
// one field carries the new value and, when set, runs `after_change` outside the lock before
// the save.
struct FlagSetter {
  std::string_view command;
  std::string_view key;
  bool AppSettings::*field;
  std::string_view message;
  std::string_view log_field;
  void (*after_change)() = nullptr;
};
CommandResult set_flag(SettingsState& state, bool value, const FlagSetter& setter);

template <const auto& Setters, std::size_t Index>
inline constexpr ArgSpec kFlagSetterArgs[] = {{Setters[Index].key, ArgKind::Bool}};

template <const auto& Setters, std::size_t Index>
CommandResult run_flag_setter(SettingsState& state, const IpcArgs& args) {
  return run_with_args(kFlagSetterArgs<Setters, Index>, state, args, [](SettingsState& s, const CommandArgs& values) {
    return set_flag(s, values.flag(Setters[Index].key), Setters[Index]);
  });
}

// The command rows of a table of flag setters (a constexpr array of FlagSetter with static
// storage), in the table's order.
template <const auto& Setters>
std::vector<CommandSpec> flag_setter_commands() {
  return []<std::size_t... Index>(std::index_sequence<Index...>) {
    return std::vector<CommandSpec>{
        CommandSpec{Setters[Index].command, StateKind::Settings, Exec::Sync, nullptr, run_flag_setter<Setters, Index>}...};
  }(std::make_index_sequence<std::size(Setters)>{});
}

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

}  // namespace kavel
