#pragma once
// The power monitor: before the machine sleeps it ends a running dictation and unloads the
// speech model; after it wakes it registers the primary shortcut again. Both times it gives
// memory back to the system and tells the front end through "system-power-state".
//
// How to use it: once the settings state is registered, start one thread named
// "kavel-power-monitor" running run_power_monitor(); it handles each notification on that thread
// and does not return while the system reports sleep and wake. Log target "kavel_lib::power".
namespace kavel {

// The body of the thread "kavel-power-monitor": watches the system's sleep and wake
// notifications until watching ends (in practice, process exit).
void run_power_monitor();

}  // namespace kavel
