#include "transcribe/idle.h"

#include "transcribe/job.h"

#include <fmt/format.h>

#include <chrono>

#include "core/clock.h"
#include "core/log.h"
#include "platform/system.h"
#include "transcribe/unload.h"
#include "transcribe/whisper_engine.h"

namespace kavel {

std::atomic<std::uint64_t> MODEL_IDLE_TIMEOUT_SECS{120};

namespace {

constexpr std::chrono::seconds kWatcherPeriod{5};

// Whole seconds since `since`, 0 when the clock reads earlier.
std::uint64_t idle_seconds(MonoClock::time_point since) {
  const auto now = mono_now();
  if (now <= since) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now - since).count());
}

// The speech-model half of a tick; the lock on the last-use time is released before the unload
// takes the model lock.
void unload_idle_whisper_model(std::uint64_t timeout) {
  std::optional<MonoClock::time_point> last_used;
  {
    auto guard = WHISPER_LAST_USED.lock();
    if (!guard) return;
    last_used = **guard;
  }
  if (last_used && idle_seconds(*last_used) >= timeout) unload_whisper_model();
}

}  // namespace

void model_idle_watcher_tick() { unload_idle_whisper_model(MODEL_IDLE_TIMEOUT_SECS.load()); }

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
