#pragma once
// The IPC commands of the cloud engines' API keys. Shape and binding: core/command.h.
#include "core/command.h"

namespace kavel {

CommandResult cmd_list_cloud_engines(const IpcArgs& args);      // -> [CloudEngineInfo, ...]

}  // namespace kavel
