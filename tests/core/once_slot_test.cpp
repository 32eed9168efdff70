#include "core/once_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(OnceSlot, FirstStoreWinsAndLaterStoresAreDropped) {
  kavel::OnceSlot<std::unique_ptr<int>> slot;  // move-only values are fine
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_TRUE(slot.set(std::make_unique<int>(1)));
  EXPECT_FALSE(slot.set(std::make_unique<int>(2)));
  ASSERT_NE(slot.get(), nullptr);
  EXPECT_EQ(**slot.get(), 1);
}

TEST(OnceSlot, RacingStoresHaveOneWinnerThatEveryReaderSees) {
  constexpr int kThreads = 16;
  for (int round = 0; round < 50; ++round) {
    kavel::OnceSlot<std::vector<int>> slot;
    std::latch start(kThreads);
    std::atomic<int> winners{0};
    std::vector<int> seen(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        if (slot.set(std::vector<int>(100, t))) ++winners;
        // A store that lost has waited for the winner: the slot is full for it.
        const std::vector<int>* value = slot.get();
        seen[t] = value != nullptr && (*value)[99] == (*value)[0] ? (*value)[0] : -2;
      });
    }
    for (auto& t : threads) t.join();
    ASSERT_EQ(winners.load(), 1);
    for (int t = 0; t < kThreads; ++t) ASSERT_EQ(seen[t], (*slot.get())[0]) << "thread " << t;
  }
}

}  // namespace
