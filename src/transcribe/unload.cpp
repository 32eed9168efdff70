#include "transcribe/transcribe.h"

#include <fmt/format.h>

#include "core/log.h"
#include "platform/system.h"
#include "transcribe/internal/idle.h"
#include "transcribe/internal/whisper_engine.h"

namespace kavel {

void unload_whisper_model() {
  auto slot = WHISPER_CONTEXT.lock();
  if (!slot || !**slot) return;
  (**slot).reset();
  if (auto last_used = WHISPER_LAST_USED.lock()) (**last_used).reset();
  platform::empty_process_working_set();
  log_info("kavel_lib::transcribe", "Unloaded Whisper model from RAM. Memory returned to idle footprint (< 80 MB)",
           {{"ram_mb", fmt::format("{:.1f}", process_working_set_mb())}});
}

bool whisper_model_loaded() {
  auto slot = WHISPER_CONTEXT.lock();
  return slot && **slot != nullptr;
}

}  // namespace kavel
