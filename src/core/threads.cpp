#include "core/threads.h"

#include <fmt/format.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "os/process.h"

namespace kavel {
namespace {

constexpr std::size_t kOsThreadNameBytes = 15;

thread_local std::optional<std::string> t_thread_name;

std::mutex g_hook_mutex;
std::shared_ptr<const ThreadFaultHook> g_hook;  // guarded by g_hook_mutex; null: the default hook

std::shared_ptr<const ThreadFaultHook> installed_hook() {
  std::lock_guard lock(g_hook_mutex);
  return g_hook;
}

bool is_main_thread() { return os::current_thread_is_main(); }

// The longest prefix of at most `max_bytes` bytes that does not split a UTF-8 sequence.
std::string cut_at_utf8_boundary(const std::string& text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

std::string unknown_location(const std::source_location& catch_site) {
  return fmt::format("<unknown location> (caught at {})", format_source_location(catch_site));
}

ThreadFaultReport build_report(const std::exception_ptr& error, const std::source_location& catch_site) {
  ThreadFaultReport report{current_thread_name(), unknown_location(catch_site), "Non-string panic payload", {}};
  try {
    std::rethrow_exception(error);
  } catch (const Fault& fault) {
    report.reason = fault.what();
    report.location = fault.location();
    report.backtrace = fault.backtrace().lines();
    return report;
  } catch (const std::exception& e) {
    report.reason = e.what();
  } catch (const char* text) {
    report.reason = text;
  } catch (const std::string& text) {
    report.reason = text;
  } catch (...) {
  }
  // Only the catch site is known: the throw site's stack has unwound already.
  report.backtrace = capture_backtrace(2).lines();
  return report;
}

void thread_entry(std::string name, std::move_only_function<void()> fn) {
  try {
    t_thread_name = name;
    os::set_current_thread_os_name(cut_at_utf8_boundary(name, kOsThreadNameBytes).c_str());
    fn();
  } catch (...) {
    report_current_exception();
  }
}

}  // namespace

ThreadFaultHook set_thread_fault_hook(ThreadFaultHook hook) {
  auto next = hook ? std::make_shared<const ThreadFaultHook>(std::move(hook)) : nullptr;
  std::shared_ptr<const ThreadFaultHook> previous;
  {
    std::lock_guard lock(g_hook_mutex);
    previous = std::exchange(g_hook, std::move(next));
  }
  return previous ? *previous : ThreadFaultHook(default_thread_fault_hook);
}

void default_thread_fault_hook(const ThreadFaultReport& report) {
  std::string text = fmt::format("thread '{}' faulted at {}:\n{}\nbacktrace:\n", report.thread, report.location,
                                 report.reason);
  for (const auto& line : report.backtrace) text += line + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

void report_current_exception(std::source_location catch_site) noexcept {
  const std::exception_ptr error = std::current_exception();
  if (!error) return;
  try {
    const ThreadFaultReport report = build_report(error, catch_site);
    if (auto hook = installed_hook()) {
      (*hook)(report);
    } else {
      default_thread_fault_hook(report);
    }
  } catch (...) {
    std::fputs("thread fault hook failed while reporting a fault\n", stderr);
  }
}

std::expected<void, std::string> spawn_named(std::string name, std::move_only_function<void()> fn) {
  try {
    std::thread(thread_entry, name, std::move(fn)).detach();
    return {};
  } catch (const std::exception& e) {
    return std::unexpected(fmt::format("failed to spawn thread {}: {}", name, e.what()));
  }
}

std::string current_thread_name() { return current_thread_name_c_str(); }

const char* current_thread_name_c_str() noexcept {
  if (t_thread_name) return t_thread_name->c_str();
  return is_main_thread() ? "main" : "unnamed";
}

void serve_task_queue(TaskQueue& queue) {
  for (;;) {
    std::move_only_function<void()> task;
    {
      std::unique_lock lock(queue.mutex);
      queue.wake.wait(lock, [&] { return !queue.tasks.empty(); });
      task = std::move(queue.tasks.front());
      queue.tasks.pop_front();
    }
    try {
      task();
    } catch (...) {
      report_current_exception();
    }
  }
}

}  // namespace kavel
