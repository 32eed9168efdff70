#pragma once
// The models page: the built-in catalogue of speech and language models, their downloads from
// the model hub into the models folder (resumed, checked against their SHA-256 digest, paused
// and cancelled on request) and their deletion.
//
// How to use it: bind `models_commands()` in the command dispatcher; that is the whole face.
// The commands answer at once; each download runs on its own thread "kavel-dl-<model id>" and
// reports through "model-download-progress" events, not replies. Log target "kavel_lib::models".
#include <span>

#include "core/command.h"

namespace kavel {

// list_available_models, start_model_download, pause_model_download, cancel_model_download and
// delete_model, by their IPC names (shape: core/command.h).
std::span<const CommandSpec> models_commands();

}  // namespace kavel
