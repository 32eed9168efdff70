#include "core/clock.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kavel {
namespace {

struct VirtualState {
  std::mutex mutex;
  std::condition_variable changed;
  MonoClock::time_point mono{};
  WallClock::time_point wall{};
  std::size_t sleepers = 0;
};

std::atomic<VirtualState*> g_virtual{nullptr};

}  // namespace

MonoClock::time_point mono_now() {
  if (VirtualState* v = g_virtual.load(std::memory_order_acquire)) {
    std::lock_guard lock(v->mutex);
    return v->mono;
  }
  return MonoClock::now();
}

std::uint64_t whole_seconds_since(MonoClock::time_point since) {
  const auto now = mono_now();
  if (now <= since) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now - since).count());
}

WallClock::time_point wall_now() {
  if (VirtualState* v = g_virtual.load(std::memory_order_acquire)) {
    std::lock_guard lock(v->mutex);
    return v->wall;
  }
  return WallClock::now();
}

void sleep_for(std::chrono::nanoseconds duration) {
  VirtualState* v = g_virtual.load(std::memory_order_acquire);
  if (!v) {
    std::this_thread::sleep_for(duration);
    return;
  }
  std::unique_lock lock(v->mutex);
  const auto deadline = v->mono + duration;
  ++v->sleepers;
  v->changed.notify_all();
  v->changed.wait(lock, [&] { return v->mono >= deadline || g_virtual.load() != v; });
  --v->sleepers;
  v->changed.notify_all();
}

VirtualClock::VirtualClock(WallClock::time_point wall_start) {
  auto* state = new VirtualState;
  state->mono = MonoClock::time_point{} + std::chrono::hours(1);
  state->wall = wall_start;
  g_virtual.store(state, std::memory_order_release);
}

VirtualClock::~VirtualClock() {
  VirtualState* v = g_virtual.exchange(nullptr);
  {
    std::lock_guard lock(v->mutex);
    v->changed.notify_all();
  }
  // Sleepers still inside sleep_for hold a pointer to the state: it is left alive on purpose
  // (a test-only leak) rather than freed under them.
}

void VirtualClock::advance(std::chrono::nanoseconds by) {
  VirtualState* v = g_virtual.load();
  std::lock_guard lock(v->mutex);
  v->mono += by;
  v->wall += std::chrono::duration_cast<WallClock::duration>(by);
  v->changed.notify_all();
}

bool VirtualClock::wait_for_sleepers(std::size_t count, std::chrono::milliseconds real_timeout) {
  VirtualState* v = g_virtual.load();
  std::unique_lock lock(v->mutex);
  return v->changed.wait_for(lock, real_timeout, [&] { return v->sleepers >= count; });
}

}  // namespace kavel
