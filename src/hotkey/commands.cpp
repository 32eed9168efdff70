#include <vector>

#include "core/log.h"
#include "core/strings.h"
#include "hotkey/hotkey.h"
#include "hotkey/internal/key_hook.h"
#include "hotkey/internal/registration.h"
#include "hotkey/internal/shortcut_refusal.h"
#include "settings/settings.h"

namespace kavel {
namespace {

constexpr ArgSpec kTransformHotkeyArgs[] = {{"hotkey", ArgKind::OptString}};

CommandResult update_transform_hotkey(SettingsState& state, const CommandArgs& args) {
  const auto& hotkey = args.optional_string("hotkey");
  return change_and_save(
      state,
      [&](AppSettings& s) -> std::expected<void, std::string> {
        // A shortcut already stored is kept as it is.
        const bool changed = hotkey && !(s.transform_hotkey && equals_ignoring_ascii_case(*s.transform_hotkey, *hotkey));
        if (changed) {
          if (auto refused = shortcut_refusal(s, *hotkey, kTransformRole)) return std::unexpected(std::move(*refused));
        }
        s.transform_hotkey = hotkey;
        log_info(kSettingsLogTarget, "Updated transform selection hotkey",
                 {{"transform_hotkey", debug_optional(s.transform_hotkey)}});
        return {};
      },
      // Takes the settings lock itself, so only after it was released.
      [&] { reregister_all_shortcuts(state); });
}

CommandResult cmd_pause_shortcuts(const IpcArgs&) {
  pause_shortcut_handling();
  return nullptr;
}

CommandResult cmd_resume_shortcuts(const IpcArgs&) {
  resume_shortcut_handling();
  return nullptr;
}

}  // namespace

std::span<const CommandSpec> hotkey_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"update_transform_hotkey", settings_state_registered, Exec::Sync, with_args<kTransformHotkeyArgs, update_transform_hotkey>},
      {"update_hotkey", settings_state_registered, Exec::Sync, with_args<kUpdateHotkeyArgs, update_hotkey>},
      {"cancel_dictation", nullptr, Exec::Sync, cmd_cancel_dictation},
      {"check_shortcut", settings_state_registered, Exec::Sync, with_args<kCheckShortcutArgs, check_shortcut>},
      {"pause_shortcuts", nullptr, Exec::Sync, cmd_pause_shortcuts},
      {"resume_shortcuts", nullptr, Exec::Sync, cmd_resume_shortcuts},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
