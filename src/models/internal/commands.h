#pragma once
// The IPC commands of the models page. Shape and binding: core/command.h. Progress of a
// download comes through "model-download-progress" events (models/internal/download.h), not replies.
#include "core/command.h"

namespace kavel {

CommandResult cmd_list_available_models(const IpcArgs& args);  // -> [ModelInfo, ...]

}  // namespace kavel
