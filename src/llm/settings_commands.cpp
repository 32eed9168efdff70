#include "llm/llm.h"

#include <vector>

#include "core/log.h"
#include "llm/internal/unload.h"
#include "settings/settings.h"

namespace kavel {
namespace {

constexpr ArgSpec kSmartCleanupArgs[] = {{"enabled", ArgKind::Bool}, {"tone", ArgKind::OptString}};

CommandResult update_smart_cleanup(SettingsState& state, const CommandArgs& args) {
  const bool enabled = args.flag("enabled");
  const auto& tone = args.optional_string("tone");
  return change_and_save(
      state,
      [&](AppSettings& s) {
        s.smart_cleanup_enabled = enabled;
        if (tone) s.smart_cleanup_tone = *tone;
        log_info(kSettingsLogTarget, "Updated smart cleanup preference",
                 {{"smart_cleanup", flag_text(enabled)}, {"tone", s.smart_cleanup_tone}});
      },
      // A model nobody will use only holds memory.
      [&] {
        if (!enabled) unload_llm_model();
      });
}

}  // namespace

std::span<const CommandSpec> llm_settings_commands() {
  // clang-format off
  static const std::vector<CommandSpec> commands{
      {"update_smart_cleanup", settings_state_registered, Exec::Sync, with_args<kSmartCleanupArgs, update_smart_cleanup>},
  };
  // clang-format on
  return commands;
}

}  // namespace kavel
