#pragma once
// The language-model preferences as IPC commands. Shape: core/command.h.
#include <span>

#include "core/command.h"

namespace kavel {

// update_smart_cleanup (enabled, tone? -> null): stores the switch and, when given, the tone;
// turning it off unloads the language model before the save.
std::span<const CommandSpec> llm_settings_commands();

}  // namespace kavel
