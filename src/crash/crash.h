#pragma once
// Crash reports. Once installed, every unrecoverable fault -- an exception leaving a named
// thread, std::terminate (an exception leaving the main thread included) and the fatal signals
// SIGSEGV, SIGABRT, SIGBUS, SIGILL and SIGFPE -- writes one plain-text report to standard error
// and to crash_<unix seconds>.log and latest_crash.log in the log folder (and a copy of the first
// in the second crash folder), then hands the fault on to the handler installed before.
//
// How to use it: early in start-up, on the main thread and before any other thread starts,
// create the folders and call install_crash_hook(second_crash_folder_from_env()) once; the
// start-up also puts its own log files in log_directory(). Nothing else to call. The ERROR line of
// a report goes to the log target "kavel_lib::crash".
#include <filesystem>
#include <optional>

namespace kavel {

// APPDATA (when set and valid UTF-8) joined with "Kavel" and "logs"; without it the machine's
// per-user application-data folder. Used as given: an empty APPDATA yields the relative
// "Kavel/logs". Creates nothing.
std::filesystem::path log_directory();

// The second crash folder: APPDATA joined with "com.kavel.app" and "logs", or none without APPDATA.
std::optional<std::filesystem::path> second_crash_folder_from_env();

// Installs the crash hook for the thread faults, std::terminate and the fatal signals (handled on
// an alternate stack of the calling thread). Call once, early on the main thread.
void install_crash_hook(std::optional<std::filesystem::path> second_folder);

}  // namespace kavel
