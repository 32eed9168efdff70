#pragma once
// The front end's language-model commands: `get_llm_status` and `unload_llm`.
#include "core/command.h"

namespace kavel {

CommandResult cmd_unload_llm(const IpcArgs& args);

}  // namespace kavel
