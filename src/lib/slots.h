#pragma once
// Process-wide slots of the shell that the set-up hook fills once and never empties. (The job
// sender lives with the job queue, in transcribe/job.h.)

namespace kavel {

// HOOK_APP_HANDLE: set once the application can act on key events; until then the low-level
// keyboard hook lets every key pass. Returns whether this call filled it.
bool init_hook_app_handle();
bool hook_app_handle_ready();

// POWER_MONITOR_STARTED: swaps the flag to true and returns its old value, so the power monitor
// starts at most once per process.
bool mark_power_monitor_started();

}  // namespace kavel
