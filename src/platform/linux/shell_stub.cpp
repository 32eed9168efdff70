// A headless stand-in for the desktop shell until the GTK web-view shell replaces it: it runs the
// set-up hook and the main thread's task queue, has no windows, and sends events nowhere.
#include <fmt/format.h>

#include <condition_variable>
#include <deque>
#include <mutex>

#include "core/fault.h"
#include "core/threads.h"
#include "platform/shell.h"
#include "platform/shell_app.h"

namespace kavel::platform {
namespace {

struct MainLoop {
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::move_only_function<void()>> tasks;
  std::optional<int> exit_code;
};

MainLoop& loop() {
  static MainLoop l;
  return l;
}

std::expected<void, std::string> no_window(std::string_view label) {
  return std::unexpected(fmt::format("window {} not found", label));
}

}  // namespace

std::expected<int, std::string> run_shell(const ShellConfig&, ShellHandlers handlers) {
  if (handlers.setup) {
    if (auto done = handlers.setup(); !done) throw_fault("Failed to setup app: " + done.error());
  }
  auto& l = loop();
  std::unique_lock lock(l.mutex);
  while (!l.exit_code) {
    l.wake.wait(lock, [&] { return !l.tasks.empty() || l.exit_code; });
    while (!l.tasks.empty() && !l.exit_code) {
      auto task = std::move(l.tasks.front());
      l.tasks.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }
  return *l.exit_code;
}

void exit_app(int code) {
  auto& l = loop();
  std::lock_guard lock(l.mutex);
  l.exit_code = code;
  l.wake.notify_all();
}

std::expected<void, std::string> emit_event(std::string_view, std::string_view) { return {}; }

bool window_exists(std::string_view) { return false; }
std::expected<void, std::string> show_window(std::string_view label) { return no_window(label); }
std::expected<void, std::string> hide_window(std::string_view label) { return no_window(label); }
std::expected<void, std::string> focus_window(std::string_view label) { return no_window(label); }

void post_to_main_thread(std::move_only_function<void()> task) {
  auto& l = loop();
  std::lock_guard lock(l.mutex);
  l.tasks.push_back(std::move(task));
  l.wake.notify_all();
}

std::expected<void, std::string> spawn_async(std::move_only_function<void()> task) {
  return spawn_named("kavel-async-worker", std::move(task));
}

}  // namespace kavel::platform
