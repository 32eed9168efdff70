#pragma once
// Process-wide slots of the shell that the set-up hook fills once and never empties. (The job
// sender lives with the job queue, in the dictation module; HOOK_APP_HANDLE with the shortcuts, in
// hotkey/hotkey.h.)

namespace kavel {

// POWER_MONITOR_STARTED: swaps the flag to true and returns its old value, so the power monitor
// starts at most once per process.
bool mark_power_monitor_started();

}  // namespace kavel
