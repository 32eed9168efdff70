#pragma once
// The IPC commands of the cloud engines' API keys. Shape and binding: core/command.h.
#include "core/command.h"

namespace kavel {

CommandResult cmd_store_cloud_api_key(const IpcArgs& args);     // provider, apiKey -> null
CommandResult cmd_delete_cloud_api_key(const IpcArgs& args);    // provider -> null
CommandResult cmd_has_cloud_api_key(const IpcArgs& args);       // provider -> bool
CommandResult cmd_list_cloud_engines(const IpcArgs& args);      // -> [CloudEngineInfo, ...]
CommandResult cmd_validate_cloud_api_key(const IpcArgs& args);  // provider, apiKey -> true

}  // namespace kavel
