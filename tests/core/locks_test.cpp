#include "core/locks.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/threads.h"

namespace {

struct Settings {
  int volume = 0;
  std::string name;
};

TEST(PoisonableMutex, GuardGivesExclusiveAccessAndUnlocksOnScopeExit) {
  kavel::PoisonableMutex<int> counter(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 1000; ++i) ++**counter.lock();
    });
  }
  for (auto& t : threads) t.join();
  auto guard = counter.lock();
  ASSERT_TRUE(guard.has_value());
  EXPECT_EQ(**guard, 8000);
  EXPECT_FALSE(counter.is_poisoned());
}

TEST(PoisonableMutex, ThrowWhileLockedOnANamedThreadPoisonsItForOtherThreads) {
  static kavel::PoisonableMutex<Settings> settings(Settings{1, "before"});
  std::promise<void> reported;
  const auto previous = kavel::set_thread_fault_hook([&](const kavel::ThreadFaultReport&) { reported.set_value(); });
  ASSERT_TRUE(kavel::spawn_named("kavel-poisoner", [] {
    auto guard = settings.lock();
    (*guard)->name = "half-written";
    kavel::throw_fault("failed while holding the settings lock");
  }));
  reported.get_future().wait();
  kavel::set_thread_fault_hook(previous);

  auto result = settings.lock();
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(settings.is_poisoned());
  auto guard = std::move(result.error()).into_inner();  // the value is still reachable
  EXPECT_EQ(guard->name, "half-written");
}

TEST(PoisonableMutex, StaysPoisonedUntilClearedAndLockIsReusable) {
  kavel::PoisonableMutex<int> value(1);
  EXPECT_THROW(
      {
        auto guard = value.lock();
        throw std::runtime_error("inside");
      },
      std::runtime_error);
  EXPECT_FALSE(value.lock().has_value());
  EXPECT_FALSE(value.lock().has_value());  // the error released the lock: no deadlock
  value.clear_poison();
  EXPECT_TRUE(value.lock().has_value());
}

// A guard that lives wholly inside unwinding (taken and released by a destructor while another
// exception is in flight) did not see its own scope fail, so it must not poison.
TEST(PoisonableMutex, LockTakenAndReleasedDuringUnwindingDoesNotPoison) {
  kavel::PoisonableMutex<int> value(0);
  struct TouchOnDestroy {
    kavel::PoisonableMutex<int>& m;
    ~TouchOnDestroy() { ++**m.lock(); }
  };
  try {
    TouchOnDestroy touch{value};
    throw std::runtime_error("unrelated");
  } catch (const std::runtime_error&) {
    auto inside_handler = value.lock();  // a handled exception is not unwinding
    ASSERT_TRUE(inside_handler.has_value());
  }
  EXPECT_FALSE(value.is_poisoned());
  EXPECT_EQ(**value.lock(), 1);
}

TEST(PoisonableSharedMutex, OnlyAFailingWriterPoisons) {
  kavel::PoisonableSharedMutex<Settings> profile(Settings{3, "p"});
  EXPECT_THROW(
      {
        auto reader = profile.read();
        throw std::runtime_error("reader failed");
      },
      std::runtime_error);
  EXPECT_TRUE(profile.read().has_value());
  EXPECT_TRUE(profile.write().has_value());

  EXPECT_THROW(
      {
        auto writer = profile.write();
        (*writer)->volume = 4;
        throw std::runtime_error("writer failed");
      },
      std::runtime_error);
  {
    auto read = profile.read();
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().get_ref()->volume, 4);
  }
  EXPECT_FALSE(profile.write().has_value());
}

TEST(PoisonableSharedMutex, ReadersShareTheLock) {
  kavel::PoisonableSharedMutex<int> value(5);
  auto first = value.read();
  auto second = value.read();  // would deadlock if readers excluded each other
  ASSERT_TRUE(first.has_value() && second.has_value());
  EXPECT_EQ(**first + **second, 10);
}

}  // namespace
