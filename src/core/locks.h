#pragma once
// Locks that remember a failed holder. When a holder's scope is left by an exception, the guarded
// value may be half-changed: the lock becomes poisoned and every later locker is told so (it
// still gets the guard through the error, to read or repair the value if it chooses). Callers
// usually turn poisoning into their own error text, e.g. "Failed to acquire settings lock".
#include <atomic>
#include <exception>
#include <expected>
#include <mutex>
#include <shared_mutex>
#include <string_view>
#include <utility>

namespace kavel {

// The error of a lock taken while poisoned. It owns the guard, so the lock stays held until the
// error is dropped or the guard is taken out with into_inner().
template <class Guard>
class PoisonError {
 public:
  explicit PoisonError(Guard guard) : guard_(std::move(guard)) {}

  Guard into_inner() && { return std::move(guard_); }
  Guard& get_mut() { return guard_; }
  const Guard& get_ref() const { return guard_; }
  static constexpr std::string_view what() { return "poisoned lock: another task failed inside"; }

 private:
  Guard guard_;
};

template <class Guard>
using LockResult = std::expected<Guard, PoisonError<Guard>>;

namespace detail {

// Poisons `flag` when destroyed by stack unwinding that began after construction.
class PoisonOnUnwind {
 public:
  explicit PoisonOnUnwind(std::atomic<bool>* flag) : flag_(flag), unwinding_at_start_(std::uncaught_exceptions()) {}
  PoisonOnUnwind(PoisonOnUnwind&& other) noexcept
      : flag_(std::exchange(other.flag_, nullptr)), unwinding_at_start_(other.unwinding_at_start_) {}
  PoisonOnUnwind& operator=(PoisonOnUnwind&&) = delete;
  // Runs before the lock member it sits beside is released, so waiters see the poison.
  ~PoisonOnUnwind() {
    if (flag_ != nullptr && std::uncaught_exceptions() > unwinding_at_start_) flag_->store(true);
  }

 private:
  std::atomic<bool>* flag_;
  int unwinding_at_start_;
};

template <class Guard>
LockResult<Guard> lock_result(Guard guard, const std::atomic<bool>& poisoned) {
  if (poisoned.load()) return std::unexpected(PoisonError<Guard>(std::move(guard)));
  return guard;
}

}  // namespace detail

template <class T>
class PoisonableMutex {
 public:
  class Guard {
   public:
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    friend class PoisonableMutex;
    explicit Guard(PoisonableMutex& owner) : lock_(owner.mutex_), poison_(&owner.poisoned_), value_(&owner.value_) {}

    std::unique_lock<std::mutex> lock_;  // declared first: released last
    detail::PoisonOnUnwind poison_;
    T* value_;
  };

  PoisonableMutex() = default;
  explicit PoisonableMutex(T value) : value_(std::move(value)) {}
  PoisonableMutex(const PoisonableMutex&) = delete;
  PoisonableMutex& operator=(const PoisonableMutex&) = delete;

  // Blocks until the lock is free. Fails (with the guard inside the error) when poisoned.
  LockResult<Guard> lock() { return detail::lock_result(Guard(*this), poisoned_); }

  bool is_poisoned() const { return poisoned_.load(); }
  void clear_poison() { poisoned_.store(false); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

// Reader-writer variant: many readers or one writer. Only a writer failing poisons it, since a
// reader cannot have changed the value.
template <class T>
class PoisonableSharedMutex {
 public:
  class ReadGuard {
   public:
    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_; }

   private:
    friend class PoisonableSharedMutex;
    explicit ReadGuard(PoisonableSharedMutex& owner) : lock_(owner.mutex_), value_(&owner.value_) {}

    std::shared_lock<std::shared_mutex> lock_;
    const T* value_;
  };

  class WriteGuard {
   public:
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    friend class PoisonableSharedMutex;
    explicit WriteGuard(PoisonableSharedMutex& owner)
        : lock_(owner.mutex_), poison_(&owner.poisoned_), value_(&owner.value_) {}

    std::unique_lock<std::shared_mutex> lock_;  // declared first: released last
    detail::PoisonOnUnwind poison_;
    T* value_;
  };

  PoisonableSharedMutex() = default;
  explicit PoisonableSharedMutex(T value) : value_(std::move(value)) {}
  PoisonableSharedMutex(const PoisonableSharedMutex&) = delete;
  PoisonableSharedMutex& operator=(const PoisonableSharedMutex&) = delete;

  LockResult<ReadGuard> read() { return detail::lock_result(ReadGuard(*this), poisoned_); }
  LockResult<WriteGuard> write() { return detail::lock_result(WriteGuard(*this), poisoned_); }

  bool is_poisoned() const { return poisoned_.load(); }
  void clear_poison() { poisoned_.store(false); }

 private:
  std::shared_mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace kavel
