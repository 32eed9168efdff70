#include "transcribe/internal/idle.h"

#include <fmt/format.h>

#include <chrono>

#include "core/clock.h"
#include "core/log.h"
#include "llm/llm.h"
#include "platform/system.h"
#include "transcribe/transcribe.h"
#include "transcribe/internal/whisper_engine.h"

namespace kavel {

std::atomic<std::uint64_t> MODEL_IDLE_TIMEOUT_SECS{120};

namespace {

constexpr std::chrono::seconds kWatcherPeriod{5};

// The speech-model half of a tick; the lock on the last-use time is released before the unload
// takes the model lock.
void unload_idle_whisper_model(std::uint64_t timeout) {
  std::optional<MonoClock::time_point> last_used;
  {
    auto guard = WHISPER_LAST_USED.lock();
    if (!guard) return;
    last_used = **guard;
  }
  if (last_used && whole_seconds_since(*last_used) >= timeout) unload_whisper_model();
}

// The language-model half: LLM_MODEL is held from the test to the drop, LLM_LAST_USED inside it,
// so a pass cannot take the model between the two. The last-use time is kept, so the front end
// sees the idle time keep counting after an idle unload.
void unload_idle_llm_model(std::uint64_t timeout) {
  auto slot = LLM_MODEL.lock();
  if (!slot || !**slot) return;
  auto last_used = LLM_LAST_USED.lock();
  if (!last_used || !**last_used) return;
  const auto idle = whole_seconds_since(***last_used);
  if (idle < timeout) return;
  log_info(kLlmLogTarget, "Unloading Qwen2.5 LLM due to inactivity timeout", {{"idle_secs", fmt::format("{}", idle)}});
  (**slot).reset();
  { auto release_model_lock = std::move(*slot); }
  platform::empty_process_working_set();
}

}  // namespace

void model_idle_watcher_tick() {
  const auto timeout = MODEL_IDLE_TIMEOUT_SECS.load();
  unload_idle_whisper_model(timeout);
  unload_idle_llm_model(timeout);
}

void model_idle_watcher_loop() {
  for (;;) {
    sleep_for(kWatcherPeriod);
    model_idle_watcher_tick();
  }
}

double get_process_memory() { return process_working_set_mb(); }

double unload_model() {
  unload_whisper_model();
  return process_working_set_mb();
}

void trim_working_set() { platform::empty_process_working_set(); }

void update_idle_timeout(std::uint64_t seconds) {
  MODEL_IDLE_TIMEOUT_SECS.store(seconds);
  log_info("kavel_lib::transcribe", "Updated model idle unload timeout", {{"idle_seconds", fmt::format("{}", seconds)}});
}

}  // namespace kavel
