#include "app/internal/setup_gate.h"

#include <deque>
#include <mutex>

namespace kavel {
namespace {

// Work that arrived while the set-up steps were still running.
struct SetupGate {
  std::mutex mutex;
  bool running = false;
  std::deque<std::move_only_function<void()>> waiting;
};

SetupGate& setup_gate() {
  static SetupGate gate;
  return gate;
}

}  // namespace

void close_setup_gate() {
  std::lock_guard lock(setup_gate().mutex);
  setup_gate().running = true;
}

void open_setup_gate() {
  SetupGate& gate = setup_gate();
  for (;;) {
    std::move_only_function<void()> next;
    {
      std::lock_guard lock(gate.mutex);
      if (gate.waiting.empty()) {
        gate.running = false;
        return;
      }
      next = std::move(gate.waiting.front());
      gate.waiting.pop_front();
    }
    next();
  }
}

void run_when_set_up(std::move_only_function<void()> task) {
  {
    SetupGate& gate = setup_gate();
    std::lock_guard lock(gate.mutex);
    if (gate.running) {
      gate.waiting.push_back(std::move(task));
      return;
    }
  }
  task();
}

}  // namespace kavel
