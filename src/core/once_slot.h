#pragma once
// A process-wide slot filled at most once: the first store wins, later stores are dropped. A
// store racing the first waits for it and then finds the slot full. Reads never lock.
#include <atomic>
#include <mutex>
#include <optional>
#include <utility>

namespace kavel {

template <class T>
class OnceSlot {
 public:
  OnceSlot() = default;
  OnceSlot(const OnceSlot&) = delete;
  OnceSlot& operator=(const OnceSlot&) = delete;

  // Stores `value` unless the slot is already full; returns whether it stored.
  bool set(T value) {
    if (is_set()) return false;
    std::lock_guard lock(store_mutex_);
    if (is_set()) return false;
    value_.emplace(std::move(value));
    filled_.store(true, std::memory_order_release);
    return true;
  }

  // The stored value, or null while the slot is empty. The value never changes once visible.
  const T* get() const { return is_set() ? &*value_ : nullptr; }
  T* get() { return is_set() ? &*value_ : nullptr; }

  bool is_set() const { return filled_.load(std::memory_order_acquire); }

 private:
  std::mutex store_mutex_;
  std::atomic<bool> filled_{false};
  std::optional<T> value_;
};

}  // namespace kavel
