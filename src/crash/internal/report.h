#pragma once
// The report itself: its text, its files and the hook body that writes them for one fault.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/threads.h"

namespace kavel {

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

}  // namespace kavel
