#pragma once
// A multi-producer, single-consumer channel. Senders are copied freely; the receiver is unique.
// Receiving waits for a value and ends (nullopt) once every sender is gone and the queue is
// empty; sending fails once the receiver is gone. make_channel gives an unbounded channel;
// make_bounded_channel one whose try_send refuses, without waiting, when it is full.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <expected>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace kavel {

namespace channel_detail {

template <class T>
struct Shared {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  std::size_t senders = 0;
  bool receiver_alive = true;
  std::size_t capacity = std::numeric_limits<std::size_t>::max();
};

}  // namespace channel_detail

enum class TrySendError { Full, Closed };

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) { attach(); }
  Sender(const Sender& other) : shared_(other.shared_) { attach(); }
  Sender(Sender&& other) noexcept : shared_(std::move(other.shared_)) {}
  Sender& operator=(Sender other) noexcept {
    std::swap(shared_, other.shared_);
    return *this;
  }
  ~Sender() { detach(); }

  // Queues `value`; fails with "sending on a closed channel" when the receiver is gone.
  std::expected<void, std::string> send(T value) const {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->receiver_alive) return std::unexpected(std::string("sending on a closed channel"));
    shared_->queue.push_back(std::move(value));
    shared_->ready.notify_one();
    return {};
  }

  // Queues `value` unless the channel is full or closed; never waits for room.
  std::expected<void, TrySendError> try_send(T value) const {
    std::lock_guard lock(shared_->mutex);
    if (!shared_->receiver_alive) return std::unexpected(TrySendError::Closed);
    if (shared_->queue.size() >= shared_->capacity) return std::unexpected(TrySendError::Full);
    shared_->queue.push_back(std::move(value));
    shared_->ready.notify_one();
    return {};
  }

 private:
  void attach() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    ++shared_->senders;
  }
  void detach() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    if (--shared_->senders == 0) shared_->ready.notify_all();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<channel_detail::Shared<T>> shared) : shared_(std::move(shared)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (!shared_) return;
    std::lock_guard lock(shared_->mutex);
    shared_->receiver_alive = false;
    shared_->queue.clear();
  }

  // The next value in sending order; nullopt once no sender is left and nothing is queued.
  std::optional<T> recv() {
    std::unique_lock lock(shared_->mutex);
    shared_->ready.wait(lock, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
    if (shared_->queue.empty()) return std::nullopt;
    T value = std::move(shared_->queue.front());
    shared_->queue.pop_front();
    return value;
  }

 private:
  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  return {Sender<T>(shared), Receiver<T>(shared)};
}

// A channel holding at most `capacity` queued values.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_bounded_channel(std::size_t capacity) {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  shared->capacity = capacity;
  return {Sender<T>(shared), Receiver<T>(shared)};
}

}  // namespace kavel
