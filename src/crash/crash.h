#pragma once
// Crash reports. Once installed, every unrecoverable fault -- an exception leaving a named
// thread, std::terminate (an exception leaving the main thread included) and the fatal signals
// SIGSEGV, SIGABRT, SIGBUS, SIGILL and SIGFPE -- writes one plain-text report to standard error
// and to crash_<unix seconds>.log and latest_crash.log in the log folder (and a copy of the first
// in the second crash folder), then hands the fault on to the handler installed before.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/threads.h"

namespace kavel {

// APPDATA (when set and valid UTF-8) joined with "Kavel" and "logs"; without it the machine's
// per-user application-data folder. Used as given: an empty APPDATA yields the relative
// "Kavel/logs". Creates nothing.
std::filesystem::path log_directory();

// The second crash folder: APPDATA joined with "com.kavel.app" and "logs", or none without APPDATA.
std::optional<std::filesystem::path> second_crash_folder_from_env();

struct CrashReport {
  std::uint64_t timestamp = 0;  // Unix seconds; 0 for a clock before 1970
  std::string thread;
  std::string location;
  std::string reason;
  std::string backtrace;  // multi-line, one frame per line
};

// The report text: rule lines, header, fields and backtrace, each line ending with a line feed.
std::string format_crash_report(const CrashReport& report);

// Writes crash_<timestamp>.log and latest_crash.log into `log_folder` and crash_<timestamp>.log
// into `second_folder`, creating missing folders. A file that cannot be written is skipped.
void write_crash_report_files(const std::string& text, std::uint64_t timestamp, const std::filesystem::path& log_folder,
                              const std::optional<std::filesystem::path>& second_folder);

// The hook body for one fault: report on standard error, the ERROR log line, the files, then
// `previous`. Exposed for tests; install_crash_hook wires it up.
void crash_report_hook(const ThreadFaultReport& fault, const std::optional<std::filesystem::path>& second_folder,
                       const ThreadFaultHook& previous);

// Installs the crash hook for the thread faults, std::terminate and the fatal signals (handled on
// an alternate stack of the calling thread). Call once, early on the main thread.
void install_crash_hook(std::optional<std::filesystem::path> second_folder);

}  // namespace kavel
