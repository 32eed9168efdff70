#include "platform/shell.h"

#include <fmt/format.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "core/threads.h"
#include "platform/fake/control.h"
#include "platform/shell_app.h"

namespace kavel::platform {
namespace {

struct ShellState {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<fake::EmittedEvent> events;
  std::function<void(const fake::EmittedEvent&)> listener;
  std::optional<std::string> emit_failure;
  std::map<std::string, fake::FakeWindow, std::less<>> windows;
  std::map<std::string, std::string, std::less<>> window_failures;
  std::map<std::string, std::string, std::less<>> operation_failures;  // "label/operation"
  std::map<std::string, std::function<bool()>, std::less<>> close_handlers;
  std::optional<Monitor> monitor = Monitor{1920, 1080, 1.0};
  std::optional<ShellConfig> config;
  std::optional<std::string> build_failure;
  std::deque<std::move_only_function<void()>> main_tasks;
  std::optional<int> exit_code;
  bool loop_running = false;
  ShellHandlers handlers;
};

ShellState& state() {
  static ShellState s;
  return s;
}

std::expected<void, std::string> change_window(std::string_view label,
                                               const std::function<void(fake::FakeWindow&)>& change) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (auto failure = s.window_failures.find(label); failure != s.window_failures.end()) {
    return std::unexpected(failure->second);
  }
  const auto window = s.windows.find(label);
  if (window == s.windows.end()) return std::unexpected(fmt::format("window {} not found", label));
  change(window->second);
  return {};
}

std::expected<void, std::string> change_window_by(std::string_view label, std::string_view operation,
                                                  const std::function<void(fake::FakeWindow&)>& change) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (auto failure = s.operation_failures.find(fmt::format("{}/{}", label, operation));
      failure != s.operation_failures.end()) {
    return std::unexpected(failure->second);
  }
  const auto window = s.windows.find(label);
  if (window == s.windows.end()) return std::unexpected(fmt::format("window {} not found", label));
  change(window->second);
  return {};
}

// The async pool as the application has it: one queue, taken in order by a few workers that start
// with the first task and live until the process ends, so a task waits while every worker is busy.
struct AsyncPool {
  TaskQueue queue;
  unsigned workers = 0;  // under queue.mutex
};

AsyncPool& async_pool() {
  static auto* pool = new AsyncPool;  // workers may outlive static destruction
  return *pool;
}

// Called with the pool locked. A pool that cannot start a single worker refuses the task.
std::expected<void, std::string> start_async_workers(AsyncPool& p) {
  const unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
  std::string error;
  for (unsigned i = 0; i < count; ++i) {
    auto started = spawn_named("kavel-async-worker", [&p] { serve_task_queue(p.queue); });
    if (started) {
      ++p.workers;
    } else {
      error = started.error();
    }
  }
  if (p.workers == 0) return std::unexpected(error);
  return {};
}

std::optional<std::move_only_function<void()>> next_task(ShellState& s, std::unique_lock<std::mutex>& lock, bool wait) {
  if (wait) s.wake.wait(lock, [&] { return !s.main_tasks.empty() || s.exit_code; });
  if (s.main_tasks.empty()) return std::nullopt;
  auto task = std::move(s.main_tasks.front());
  s.main_tasks.pop_front();
  return task;
}

}  // namespace

std::expected<int, std::string> run_shell(const ShellConfig& config, ShellHandlers handlers) {
  auto& s = state();
  {
    std::lock_guard lock(s.mutex);
    s.config = config;
    if (s.build_failure) return std::unexpected(*s.build_failure);
    for (const auto& window : config.windows) s.windows.try_emplace(window.label);
    s.handlers = std::move(handlers);
    s.loop_running = true;
    s.exit_code.reset();
  }
  if (s.handlers.setup) {
    if (auto done = s.handlers.setup(); !done) throw_fault("Failed to setup app: " + done.error());
  }
  std::unique_lock lock(s.mutex);
  while (!s.exit_code) {
    auto task = next_task(s, lock, true);
    if (!task) continue;
    lock.unlock();
    (*task)();
    lock.lock();
  }
  s.loop_running = false;
  return *s.exit_code;
}

void exit_app(int code) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.exit_code = code;
  s.wake.notify_all();
}

std::expected<void, std::string> emit_event(std::string_view name, std::string_view payload_json) {
  auto& s = state();
  std::function<void(const fake::EmittedEvent&)> listener;
  fake::EmittedEvent event{std::string(name), std::string(payload_json)};
  {
    std::lock_guard lock(s.mutex);
    if (s.emit_failure) return std::unexpected(*s.emit_failure);
    s.events.push_back(event);
    listener = s.listener;
  }
  if (listener) listener(event);
  return {};
}

bool window_exists(std::string_view label) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.windows.contains(label);
}

std::expected<void, std::string> show_window(std::string_view label) {
  return change_window(label, [](fake::FakeWindow& w) { w.visible = true; });
}

std::expected<void, std::string> hide_window(std::string_view label) {
  return change_window(label, [](fake::FakeWindow& w) {
    w.visible = false;
    w.focused = false;
  });
}

std::expected<void, std::string> focus_window(std::string_view label) {
  return change_window(label, [](fake::FakeWindow& w) { w.focused = true; });
}

std::expected<void, std::string> show_window_inactive(std::string_view label) {
  return change_window(label, [](fake::FakeWindow& w) {
    w.visible = true;
    ++w.inactive_shows;
  });
}

std::expected<bool, std::string> is_window_visible(std::string_view label) {
  bool visible = false;
  auto read = change_window_by(label, "visible", [&](fake::FakeWindow& w) { visible = w.visible; });
  if (!read) return std::unexpected(read.error());
  return visible;
}

std::expected<void, std::string> set_window_decorations(std::string_view label, bool on) {
  return change_window_by(label, "decorations", [on](fake::FakeWindow& w) { w.decorated = on; });
}

std::expected<void, std::string> set_window_shadow(std::string_view label, bool on) {
  return change_window_by(label, "shadow", [on](fake::FakeWindow& w) { w.shadow = on; });
}

std::expected<void, std::string> set_window_size(std::string_view label, int width, int height) {
  return change_window_by(label, "size", [=](fake::FakeWindow& w) { w.size = std::pair{width, height}; });
}

std::expected<void, std::string> set_window_position(std::string_view label, int x, int y) {
  return change_window_by(label, "position", [=](fake::FakeWindow& w) { w.position = std::pair{x, y}; });
}

std::expected<void, std::string> set_window_default_icon(std::string_view label) {
  if (!has_default_window_icon()) return std::unexpected("no default window icon");
  return change_window_by(label, "icon", [](fake::FakeWindow& w) { w.default_icon = true; });
}

void set_close_request_handler(std::string_view label, std::function<bool()> handler) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (auto window = s.windows.find(label); window != s.windows.end()) window->second.close_handler = true;
  s.close_handlers.insert_or_assign(std::string(label), std::move(handler));
}

std::optional<Monitor> primary_monitor() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.monitor;
}

void post_to_main_thread(std::move_only_function<void()> task) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.main_tasks.push_back(std::move(task));
  s.wake.notify_all();
}

// The double has no drawing or input to let go first: the task simply queues.
void post_to_main_thread_when_idle(std::move_only_function<void()> task) { post_to_main_thread(std::move(task)); }
void post_to_main_thread_after_first_page(std::move_only_function<void()> task) { post_to_main_thread(std::move(task)); }

std::expected<void, std::string> spawn_async(std::move_only_function<void()> task) {
  AsyncPool& p = async_pool();
  std::unique_lock lock(p.queue.mutex);
  if (p.workers == 0) {
    if (auto started = start_async_workers(p); !started) return started;
  }
  p.queue.tasks.push_back(std::move(task));
  p.queue.wake.notify_one();
  return {};
}

}  // namespace kavel::platform

namespace kavel::platform::fake {

std::vector<EmittedEvent> emitted_events() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.events;
}

void set_event_listener(std::function<void(const EmittedEvent&)> listener) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.listener = std::move(listener);
}

void set_emit_failure(std::optional<std::string> error) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.emit_failure = std::move(error);
}

void add_window(std::string_view label) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.windows.try_emplace(std::string(label));
}

std::optional<FakeWindow> window_state(std::string_view label) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const auto window = s.windows.find(label);
  if (window == s.windows.end()) return std::nullopt;
  return window->second;
}

void set_window_failure(std::string_view label, std::optional<std::string> error) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  if (error) {
    s.window_failures.insert_or_assign(std::string(label), *error);
  } else if (auto it = s.window_failures.find(label); it != s.window_failures.end()) {
    s.window_failures.erase(it);
  }
}

void set_window_operation_failure(std::string_view label, std::string_view operation, std::optional<std::string> error) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  const std::string key = fmt::format("{}/{}", label, operation);
  if (error) {
    s.operation_failures.insert_or_assign(key, *error);
  } else {
    s.operation_failures.erase(key);
  }
}

bool request_window_close(std::string_view label) {
  auto& s = state();
  std::function<bool()> handler;
  {
    std::lock_guard lock(s.mutex);
    if (!s.windows.contains(label)) return false;
    if (auto found = s.close_handlers.find(label); found != s.close_handlers.end()) handler = found->second;
  }
  const bool kept = handler && handler();
  if (!kept) {
    std::lock_guard lock(s.mutex);
    if (auto window = s.windows.find(label); window != s.windows.end()) s.windows.erase(window);
  }
  return kept;
}

void set_primary_monitor(std::optional<Monitor> monitor) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.monitor = monitor;
}

std::optional<ShellConfig> last_shell_config() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.config;
}

void set_build_failure(std::optional<std::string> error) {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.build_failure = std::move(error);
}

std::future<IpcReply> invoke(std::string command, IpcPayload payload) {
  auto reply = std::make_shared<std::promise<IpcReply>>();
  auto answer = reply->get_future();
  post_to_main_thread([command = std::move(command), payload = std::move(payload), reply]() mutable {
    Invocation call{command, std::move(payload), [reply](IpcReply r) { reply->set_value(std::move(r)); }};
    const auto& handlers = state().handlers;
    if (!handlers.invoke || !handlers.invoke(call)) {
      reply->set_value(std::unexpected(nlohmann::ordered_json(fmt::format("Command {} not found", command))));
    }
  });
  return answer;
}

std::size_t drain_main_thread() {
  auto& s = state();
  std::size_t ran = 0;
  std::unique_lock lock(s.mutex);
  if (s.loop_running) return 0;
  while (auto task = next_task(s, lock, false)) {
    lock.unlock();
    (*task)();
    ++ran;
    lock.lock();
  }
  return ran;
}

std::optional<int> exit_code() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  return s.exit_code;
}

void reset_shell() {
  auto& s = state();
  std::lock_guard lock(s.mutex);
  s.events.clear();
  s.listener = nullptr;
  s.emit_failure.reset();
  s.windows.clear();
  s.window_failures.clear();
  s.operation_failures.clear();
  s.close_handlers.clear();
  s.monitor = Monitor{1920, 1080, 1.0};
  s.config.reset();
  s.build_failure.reset();
  s.main_tasks.clear();
  s.exit_code.reset();
  s.handlers = {};
}

}  // namespace kavel::platform::fake
