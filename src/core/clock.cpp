#include "core/clock.h"

#include <atomic>
#include <condition_variable>
#include <memory>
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
  bool retired = false;  // the owning VirtualClock is gone: sleepers return at once
};

// Shared ownership: a sleeper still inside sleep_for when its clock is destroyed keeps the state
// alive until it has woken and left.
std::atomic<std::shared_ptr<VirtualState>> g_virtual;

std::shared_ptr<VirtualState> current_virtual() { return g_virtual.load(std::memory_order_acquire); }

}  // namespace

MonoClock::time_point mono_now() {
  if (const auto v = current_virtual()) {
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
  if (const auto v = current_virtual()) {
    std::lock_guard lock(v->mutex);
    return v->wall;
  }
  return WallClock::now();
}

namespace {

template <typename Unit>
std::uint64_t unix_time_now() {
  const auto count = std::chrono::duration_cast<Unit>(wall_now().time_since_epoch()).count();
  return count > 0 ? static_cast<std::uint64_t>(count) : 0;
}

}  // namespace

std::uint64_t unix_seconds_now() { return unix_time_now<std::chrono::seconds>(); }
std::uint64_t unix_millis_now() { return unix_time_now<std::chrono::milliseconds>(); }

void sleep_for(std::chrono::nanoseconds duration) {
  const auto v = current_virtual();
  if (!v) {
    std::this_thread::sleep_for(duration);
    return;
  }
  std::unique_lock lock(v->mutex);
  const auto deadline = v->mono + duration;
  ++v->sleepers;
  v->changed.notify_all();
  v->changed.wait(lock, [&] { return v->mono >= deadline || v->retired; });
  --v->sleepers;
  v->changed.notify_all();
}

VirtualClock::VirtualClock(WallClock::time_point wall_start) {
  auto state = std::make_shared<VirtualState>();
  state->mono = MonoClock::time_point{} + std::chrono::hours(1);
  state->wall = wall_start;
  g_virtual.store(std::move(state), std::memory_order_release);
}

VirtualClock::~VirtualClock() {
  const auto v = g_virtual.exchange(nullptr);
  std::lock_guard lock(v->mutex);
  v->retired = true;
  v->changed.notify_all();
}

void VirtualClock::advance(std::chrono::nanoseconds by) {
  const auto v = current_virtual();
  std::lock_guard lock(v->mutex);
  v->mono += by;
  v->wall += std::chrono::duration_cast<WallClock::duration>(by);
  v->changed.notify_all();
}

bool VirtualClock::wait_for_sleepers(std::size_t count, std::chrono::milliseconds real_timeout) {
  const auto v = current_virtual();
  std::unique_lock lock(v->mutex);
  return v->changed.wait_for(lock, real_timeout, [&] { return v->sleepers >= count; });
}

}  // namespace kavel
