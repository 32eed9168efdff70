#include <vector>

#include "core/log.h"
#include "hotkey/hotkey.h"
#include "hotkey/registration.h"
#include "hotkey/session.h"
#include "settings/setter.h"

namespace kavel {
namespace {

CommandResult cmd_update_transform_hotkey(SettingsState& state, const IpcArgs& args) {
  auto hotkey = ipc_optional_string(args, "hotkey");
  if (!hotkey) return std::unexpected(std::move(hotkey.error()));
  return change_and_save(
      state,
      [&](AppSettings& s) {
        s.transform_hotkey = *hotkey;
        log_info(kSettingsLogTarget, "Updated transform selection hotkey",
                 {{"transform_hotkey", debug_optional(s.transform_hotkey)}});
      },
      // Takes the settings lock itself, so only after it was released.
      [&] { reregister_all_shortcuts(state); });
}

}  // namespace

std::span<const CommandSpec> hotkey_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"update_transform_hotkey", StateKind::Settings, Exec::Sync, {{"hotkey", ArgKind::OptString}}, nullptr, cmd_update_transform_hotkey},
      {"update_hotkey", StateKind::Settings, Exec::Sync, {{"newHotkey", ArgKind::String}}, nullptr, cmd_update_hotkey},
      {"cancel_dictation", StateKind::None, Exec::Sync, {}, cmd_cancel_dictation},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
