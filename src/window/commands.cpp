#include <vector>

#include "window/window.h"

namespace kavel {
namespace {

CommandResult null_reply(const std::expected<void, std::string>& done) {
  if (!done) return std::unexpected(done.error());
  return CommandReply();
}

CommandResult cmd_show_settings(const IpcArgs&) { return null_reply(show_settings()); }
CommandResult cmd_hide_settings(const IpcArgs&) { return null_reply(hide_settings()); }
CommandResult cmd_show_overlay(const IpcArgs&) { return null_reply(show_overlay()); }
CommandResult cmd_hide_overlay(const IpcArgs&) { return null_reply(hide_overlay()); }

}  // namespace

std::span<const CommandSpec> window_commands() {
  static const std::vector<CommandSpec> commands{
      {"show_settings", StateKind::None, Exec::Sync, {}, cmd_show_settings},
      {"hide_settings", StateKind::None, Exec::Sync, {}, cmd_hide_settings},
      {"show_overlay", StateKind::None, Exec::Sync, {}, cmd_show_overlay},
      {"hide_overlay", StateKind::None, Exec::Sync, {}, cmd_hide_overlay},
  };
  return commands;
}

}  // namespace kavel
