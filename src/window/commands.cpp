#include <vector>

#include "settings/settings.h"
#include "window/internal/overlay.h"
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

constexpr ArgSpec kOverlayPositionArgs[] = {{"position", ArgKind::String}};

CommandResult update_overlay_position(SettingsState& state, const CommandArgs& args) {
  const std::string& position = args.string("position");
  auto reply = change_and_save(state, [&](AppSettings& s) { s.overlay_position = position; });
  // The overlay moves only once the new place is stored.
  if (reply) reposition_overlay_window(position);
  return reply;
}

}  // namespace

std::span<const CommandSpec> window_commands() {
  static const std::vector<CommandSpec> commands{
      {"show_settings", nullptr, Exec::Sync, cmd_show_settings},
      {"hide_settings", nullptr, Exec::Sync, cmd_hide_settings},
      {"show_overlay", nullptr, Exec::Sync, cmd_show_overlay},
      {"hide_overlay", nullptr, Exec::Sync, cmd_hide_overlay},
      {"update_overlay_position", settings_state_registered, Exec::Sync, with_args<kOverlayPositionArgs, update_overlay_position>},
  };
  return commands;
}

}  // namespace kavel
