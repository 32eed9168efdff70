#include "crash/crash.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <string_view>
#include <utility>

#include "core/clock.h"
#include "core/log.h"
#include "crash/internal/fatal_signal.h"
#include "crash/internal/report.h"
#include "os/process.h"
#include "platform/paths.h"

namespace kavel {
namespace {

constexpr std::string_view kLogTarget = "kavel_lib::crash";
constexpr std::string_view kRule = "================================================================================";

// The machine's per-user application-data folder when APPDATA is not given (the folder that holds
// the configuration folder). A fixed folder that names no user stands in when it cannot be had.
std::filesystem::path default_app_data_base() {
  if (auto config = platform::app_config_dir(); config && config->has_parent_path()) return config->parent_path();
  return "/var/tmp";
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

void write_file(const std::filesystem::path& path, const std::string& text) {
  os::write_whole_file_raw(path.c_str(), text.data(), text.size());
}

[[noreturn]] void on_terminate() noexcept {
  if (std::current_exception()) {
    report_current_exception();
  } else {
    // Raised here so that the report goes through the installed hook with this stack.
    try {
      throw_fault("std::terminate called without an active exception");
    } catch (...) {
      report_current_exception();
    }
  }
  crash_detail::release_abort_handler();
  std::abort();
}

}  // namespace

std::filesystem::path log_directory() {
  const auto appdata = platform::appdata_dir();
  return (appdata ? *appdata : default_app_data_base()) / "Kavel" / "logs";
}

std::optional<std::filesystem::path> second_crash_folder_from_env() {
  const auto appdata = platform::appdata_dir();
  if (!appdata) return std::nullopt;
  return *appdata / "com.kavel.app" / "logs";
}

std::string format_crash_report(const CrashReport& report) {
  return fmt::format(
      "{0}\nKAVEL CRASH REPORT\n{0}\nTimestamp (Unix): {1}\nApplication: Kavel Desktop Dictation (Windows x64)\n"
      "Thread: {2}\nLocation: {3}\nPanic Reason: {4}\n\nBacktrace:\n{5}\n{0}\n",
      kRule, report.timestamp, report.thread, report.location, report.reason, report.backtrace);
}

void write_crash_report_files(const std::string& text, std::uint64_t timestamp, const std::filesystem::path& log_folder,
                              const std::optional<std::filesystem::path>& second_folder) {
  const std::string name = fmt::format("crash_{}.log", timestamp);
  os::make_directories_raw(log_folder.c_str());
  write_file(log_folder / name, text);
  write_file(log_folder / "latest_crash.log", text);
  if (second_folder) {
    os::make_directories_raw(second_folder->c_str());
    write_file(*second_folder / name, text);
  }
}

void crash_report_hook(const ThreadFaultReport& fault, const std::optional<std::filesystem::path>& second_folder,
                       const ThreadFaultHook& previous) {
  const CrashReport report{unix_seconds_now(), fault.thread, fault.location, fault.reason,
                           fault.backtrace.empty() ? std::string("(no frames captured)") : join_lines(fault.backtrace)};
  const std::string text = format_crash_report(report);
  const std::string to_stderr = text + "\n";
  os::write_raw(os::kRawStandardError, to_stderr.data(), to_stderr.size());
  log_error(kLogTarget, "FATAL: Application panicked",
            {{"payload", report.reason}, {"location", report.location}, {"thread", report.thread}});
  write_crash_report_files(text, report.timestamp, log_directory(), second_folder);
  if (previous) previous(fault);
}

void install_crash_hook(std::optional<std::filesystem::path> second_folder) {
  auto previous = std::make_shared<ThreadFaultHook>();
  *previous = set_thread_fault_hook([second_folder, previous](const ThreadFaultReport& fault) {
    crash_report_hook(fault, second_folder, *previous);
  });
  std::set_terminate(on_terminate);
  crash_detail::install_fatal_signal_handlers(log_directory(), second_folder);
}

}  // namespace kavel
