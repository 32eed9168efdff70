#include "llm/unload.h"

#include "core/log.h"

namespace kavel {

// Placeholder until the local language model is built: no model is ever loaded yet.
void unload_llm_model() { log_debug("kavel_lib::llm", "Language model unload requested"); }

}  // namespace kavel
