#include "llm/internal/unload.h"

#include "core/log.h"
#include "llm/llm.h"
#include "platform/system.h"

namespace kavel {

void unload_llm_model() {
  auto slot = LLM_MODEL.lock();
  if (!slot || !**slot) return;
  log_info(kLlmLogTarget, "Unloading Qwen2.5 LLM from memory");
  (**slot).reset();
  if (auto last_used = LLM_LAST_USED.lock()) (**last_used).reset();
  platform::empty_process_working_set();
}

}  // namespace kavel
