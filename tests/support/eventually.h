#pragma once
// Waiting on background work in tests: polls a condition until it holds or a generous deadline
// passes (a failed wait is a test failure, never a hang).
#include <chrono>
#include <functional>
#include <thread>

namespace kavel::test_support {

inline bool eventually(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace kavel::test_support
