#include "llm/llm.h"

#include <vector>

#include "core/log.h"
#include "llm/internal/unload.h"
#include "settings/setter.h"

namespace kavel {
namespace {

CommandResult cmd_update_smart_cleanup(SettingsState& state, const IpcArgs& args) {
  auto enabled = ipc_bool(args, "enabled");
  if (!enabled) return std::unexpected(std::move(enabled.error()));
  auto tone = ipc_optional_string(args, "tone");
  if (!tone) return std::unexpected(std::move(tone.error()));
  return change_and_save(
      state,
      [&](AppSettings& s) {
        s.smart_cleanup_enabled = *enabled;
        if (*tone) s.smart_cleanup_tone = **tone;
        log_info(kSettingsLogTarget, "Updated smart cleanup preference",
                 {{"smart_cleanup", flag_text(*enabled)}, {"tone", s.smart_cleanup_tone}});
      },
      // A model nobody will use only holds memory.
      [&] {
        if (!*enabled) unload_llm_model();
      });
}

}  // namespace

std::span<const CommandSpec> llm_settings_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"update_smart_cleanup", StateKind::Settings, Exec::Sync, {{"enabled", ArgKind::Bool}, {"tone", ArgKind::OptString}}, nullptr, cmd_update_smart_cleanup},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
