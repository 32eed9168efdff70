#pragma once
// Idle unloading of the speech model and the memory commands of the front end.
#include <atomic>
#include <cstdint>

namespace kavel {

// The idle timeout in seconds shared by the speech and language models; 120 at every start.
extern std::atomic<std::uint64_t> MODEL_IDLE_TIMEOUT_SECS;

// One check of the watcher: unloads the speech model and the language model, each when it has
// been idle at least the timeout (whole seconds since its last use).
void model_idle_watcher_tick();

// ---- memory commands ----

// The working set of this process in MiB.
double get_process_memory();
// Unloads the speech model, then the working set in MiB.
double unload_model();
// Whether a Whisper model is loaded now (false when the slot's lock is poisoned): the front end
// asks before it offers an unload, so that it never reports one that did not happen.
bool whisper_model_loaded();
// Returns unused memory to the system.
void trim_working_set();
void update_idle_timeout(std::uint64_t seconds);

}  // namespace kavel
