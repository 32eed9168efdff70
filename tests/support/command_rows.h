#pragma once
// A command's function taken from its module's table by the command's name, so that a test calls
// the very function the dispatcher runs (the dispatcher's own checks of state and thread aside):
//     const auto cmd_delete_history_entry = kavel::test::command_row(kavel::history_commands(), "delete_history_entry").run;
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/command.h"

namespace kavel::test {

inline const CommandSpec& command_row(std::span<const CommandSpec> table, std::string_view name) {
  for (const auto& row : table) {
    if (row.name == name) return row;
  }
  throw std::logic_error("no command " + std::string(name) + " in this table");
}

}  // namespace kavel::test
