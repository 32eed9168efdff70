#include "core/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

TEST(VirtualClock, SleepersWakeOnlyWhenTimeIsAdvancedPastTheirDeadline) {
  kavel::VirtualClock clock;
  const auto start = kavel::mono_now();
  std::atomic<bool> woke{false};
  std::thread sleeper([&] {
    kavel::sleep_for(5s);
    woke = true;
  });
  ASSERT_TRUE(clock.wait_for_sleepers(1));
  clock.advance(4s);
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(woke);
  clock.advance(1s);
  sleeper.join();
  EXPECT_TRUE(woke);
  EXPECT_EQ(kavel::mono_now() - start, 5s);
}

TEST(VirtualClock, WallTimeMovesWithTheVirtualClockAndRealTimeReturnsAfterwards) {
  {
    kavel::VirtualClock clock(kavel::WallClock::from_time_t(1'700'000'000));
    clock.advance(90s);
    EXPECT_EQ(kavel::WallClock::to_time_t(kavel::wall_now()), 1'700'000'090);
  }
  EXPECT_GT(kavel::WallClock::to_time_t(kavel::wall_now()), 1'750'000'000);
}

TEST(VirtualClock, DestroyingTheClockReleasesItsSleepersIntoRealTime) {
  std::atomic<bool> woke{false};
  std::thread sleeper;
  {
    kavel::VirtualClock clock;
    sleeper = std::thread([&] {
      kavel::sleep_for(1h);
      woke = true;
    });
    ASSERT_TRUE(clock.wait_for_sleepers(1));
  }
  sleeper.join();  // would hang if the sleeper still waited for virtual time
  EXPECT_TRUE(woke);
}
