#include "audio/state.h"

#include <chrono>

#include "core/once_slot.h"

namespace kavel {

std::atomic<bool> DICTATION_ACTIVE{false};
std::atomic<bool> HOLD_SESSION{false};
std::atomic<bool> MEDIA_PAUSED{false};
std::atomic<std::uint64_t> DICTATION_SESSION_SERIAL{0};

namespace {

OnceSlot<AudioState>& audio_slot() {
  static OnceSlot<AudioState> slot;
  return slot;
}

std::mutex session_end_mutex;
std::function<void()> session_end_action;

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
  std::lock_guard lock(session_end_mutex);
  session_end_action = std::move(action);
}

void run_session_end_action() {
  std::function<void()> action;
  {
    std::lock_guard lock(session_end_mutex);
    action = session_end_action;
  }
  if (action) action();
}

}  // namespace kavel
