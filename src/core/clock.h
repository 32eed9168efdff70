#pragma once
// The clock seam: every timed path reads time and sleeps through these functions, so tests can
// swap in virtual time (VirtualClock) and drive watchers and time-outs without real waiting.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace kavel {

using MonoClock = std::chrono::steady_clock;
using WallClock = std::chrono::system_clock;

MonoClock::time_point mono_now();
WallClock::time_point wall_now();
void sleep_for(std::chrono::nanoseconds duration);

// Whole seconds from `since` to mono_now(), rounded down; 0 when the clock reads earlier.
std::uint64_t whole_seconds_since(MonoClock::time_point since);

// wall_now() as Unix time in whole seconds / milliseconds; a time before 1970 counts as 0.
std::uint64_t unix_seconds_now();
std::uint64_t unix_millis_now();

// While one of these is alive, time stands still unless advanced: sleep_for blocks until another
// thread has advanced the virtual monotonic time past the sleeper's deadline. Wall time moves
// with it. Only one may exist at a time.
class VirtualClock {
 public:
  explicit VirtualClock(WallClock::time_point wall_start = WallClock::time_point{} + std::chrono::hours(24 * 365 * 56));
  ~VirtualClock();
  VirtualClock(const VirtualClock&) = delete;
  VirtualClock& operator=(const VirtualClock&) = delete;

  void advance(std::chrono::nanoseconds by);
  // Blocks (in real time, up to `real_timeout`) until at least `count` threads sleep on this
  // clock; returns whether they did. Lets a test step a background loop deterministically.
  bool wait_for_sleepers(std::size_t count, std::chrono::milliseconds real_timeout = std::chrono::seconds(5));
};

}  // namespace kavel
