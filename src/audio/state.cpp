#include "audio/internal/state.h"

#include <chrono>

#include "core/once_slot.h"

namespace kavel {

namespace {

OnceSlot<AudioState>& audio_slot() {
  static OnceSlot<AudioState> slot;
  return slot;
}

std::mutex action_mutex;
std::function<void()> session_end_action;
std::function<void()> device_lost_action;

void run_action(const std::function<void()>& slot) {
  std::function<void()> action;
  {
    std::lock_guard lock(action_mutex);
    action = slot;
  }
  if (action) action();
}

}  // namespace

bool ProcessorHandle::ended() const {
  return !done.valid() || done.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

AudioState& register_audio_state() {
  audio_slot().set(AudioState{});
  return *audio_slot().get();
}

AudioState* find_audio_state() { return audio_slot().get(); }

std::vector<float> copy_preroll_tail(const PreRollBuffer& preroll) {
  const std::size_t n = std::min(preroll.ring.size(), kPrerollSeedSamples);
  return std::vector<float>(preroll.ring.end() - static_cast<std::ptrdiff_t>(n), preroll.ring.end());
}

void set_session_end_action(std::function<void()> action) {
  std::lock_guard lock(action_mutex);
  session_end_action = std::move(action);
}

void run_session_end_action() { run_action(session_end_action); }

void set_device_lost_action(std::function<void()> action) {
  std::lock_guard lock(action_mutex);
  device_lost_action = std::move(action);
}

void run_device_lost_action() { run_action(device_lost_action); }

}  // namespace kavel
