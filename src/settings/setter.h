#pragma once
// Building blocks of the setter commands, shared by the settings, profiles and history modules.
#include <cstdint>
#include <string>
#include <string_view>

#include "core/command.h"
#include "settings/state.h"
#include "settings/state.h"

namespace kavel {

// Saves the snapshot and answers `reply`, or the save's error text.
CommandResult save_and_reply(const SettingsSnapshot& snapshot, CommandReply reply = nullptr);

// A command that reads one flag argument, stores it in one boolean field and logs one line
// whose one field carries the new value.
struct FlagSetter {
  std::string_view key;
  bool AppSettings::*field;
  std::string_view message;
  std::string_view log_field;
};
CommandResult set_flag(SettingsState& state, const IpcArgs& args, const FlagSetter& setter);

// A flag as a log field value: "true" or "false".
std::string flag_text(bool value);

// The wall clock in Unix milliseconds; a time before 1970 counts as 0.
std::uint64_t unix_millis_now();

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
