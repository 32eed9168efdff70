// The async pool: a few named worker threads taking tasks from one queue in order. Workers start
// with the first task and live until the process ends.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "core/log.h"
#include "core/threads.h"
#include "platform/shell.h"

namespace kavel::platform {
namespace {

struct Pool {
  TaskQueue queue;
  bool started = false;  // under queue.mutex
};

Pool& pool() {
  static auto* instance = new Pool;  // workers may outlive static destruction
  return *instance;
}

void start_workers(Pool& p) {
  const unsigned count = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
  for (unsigned i = 0; i < count; ++i) {
    auto started = spawn_named(fmt::format("kavel-async-worker-{}", i), [&p] { serve_task_queue(p.queue); });
    if (!started) log_error("kavel_platform::shell", "Failed to start an async worker", {{"error", started.error()}});
  }
}

}  // namespace

std::expected<void, std::string> spawn_async(std::move_only_function<void()> fn) {
  Pool& p = pool();
  bool start = false;
  {
    std::lock_guard lock(p.queue.mutex);
    p.queue.tasks.push_back(std::move(fn));
    start = !std::exchange(p.started, true);
  }
  if (start) start_workers(p);
  p.queue.wake.notify_one();
  return {};
}

}  // namespace kavel::platform
