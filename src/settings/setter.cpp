#include "settings/settings.h"

#include "core/log.h"

namespace kavel {

CommandResult run_with_args(std::span<const ArgSpec> specs, SettingsState& state, const IpcArgs& args,
                            SettingsBody body) {
  auto values = read_command_args(specs, args);
  if (!values) return std::unexpected(std::move(values.error()));
  return body(state, *values);
}

CommandResult save_and_reply(const SettingsSnapshot& snapshot, CommandReply reply) {
  if (auto saved = save_settings(snapshot); !saved) return std::unexpected(std::move(saved.error()));
  return reply;
}

CommandResult set_flag(SettingsState& state, bool value, const FlagSetter& setter) {
  return change_and_save(
      state,
      [&](AppSettings& s) {
        s.*setter.field = value;
        log_info(kSettingsLogTarget, setter.message, {{setter.log_field, flag_text(value)}});
      },
      [&] {
        if (setter.after_change != nullptr) setter.after_change();
      });
}

}  // namespace kavel
